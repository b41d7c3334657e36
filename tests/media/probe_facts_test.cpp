/*
 * Feeds hand-written FFmpeg reports to ReadProbeFacts and checks the facts it gathers, then passes
 * some of them on to fillNewItem and checks the batch item that results. Data goes from a list of
 * lines, joined into one text, to a ProbeFacts value and from there to the item's fields and its
 * summary lines for picture and sound. The reports are literals and the file size is passed as a
 * number beside them, so FFmpeg need not run. The tests that fill an item reset the module state
 * first; those that only read a report do not.
 */
#include "media/new_item.h"
#include "media/probe_facts.h"
#include "records/advanced_record.h"
#include "records/batch_item.h"
#include "records/general_record.h"
#include "records/video_record.h"

#include "batch/state_reset.h"

#include <gtest/gtest.h>

using namespace kestrova;

namespace {

// The last line gets an end too, so a report that stops without one cannot be built here;
// LineEndsAndTheLastLine puts its texts together by hand.
QString report(const QStringList& lines, const QString& end = QStringLiteral("\r\n"))
{
    return lines.join(end) + end;
}

// Put in front by inputReport(). fullReport and the list of decoys start with a head line of their
// own and go through report() instead.
const QString kHead = QStringLiteral("Input #0, matroska,webm, from '<input>':");

// Lines of an input's report under its head line.
QString inputReport(const QStringList& lines)
{
    return report(QStringList{kHead} + lines);
}

// The test takes expected texts from this list by index: 5 is the video line, 11 and 12 are the
// audio lines, 13 the subtitle line. A line inserted above them shifts these numbers. The creation
// time stands here twice with different years, once for the file and once for the video stream, so
// that a mix-up shows.
const QStringList fullReport = {
    QStringLiteral("Input #0, mov,mp4,m4a,3gp,3g2,mj2, from '<input>':"),
    QStringLiteral("  Metadata:"),
    QStringLiteral("    creation_time   : 2021-05-01T10:00:00.000000Z"),
    QStringLiteral("  Duration: 00:01:30.50, start: 0.000000, bitrate: 4200 kb/s"),
    QStringLiteral("    Chapter #0:0: start 0.000000, end 45.000000"),
    QStringLiteral("  Stream #0:0[0x1](und): Video: h264 (High) (avc1 / 0x31637661), yuv420p(tv, bt709, progressive), "
                   "1920x1080 [SAR 1:1 DAR 16:9], 4000 kb/s, 25 fps, 25 tbr, 12800 tbn (default)"),
    QStringLiteral("    Metadata:"),
    QStringLiteral("      rotate          : 90"),
    QStringLiteral("      creation_time   : 2022-01-01T00:00:00.000000Z"),
    QStringLiteral("    Side data:"),
    QStringLiteral("      displaymatrix: rotation of -90.00 degrees"),
    QStringLiteral(
        "  Stream #0:1[0x2](eng): Audio: aac (LC) (mp4a / 0x6134706D), 48000 Hz, stereo, fltp, 128 kb/s (default)"),
    QStringLiteral("  Stream #0:2[0x3](ger): Audio: ac3 (ac-3 / 0x332D6361), 48000 Hz, 5.1(side), fltp, 384 kb/s"),
    QStringLiteral("  Stream #0:3[0x4](fre): Subtitle: mov_text (tx3g / 0x67337874), 0 kb/s"),
    QStringLiteral("  Stream #0:4[0x5](eng): Data: bin_data (text / 0x74786574)"),
    QStringLiteral("At least one output file must be specified"),
};

} // namespace

TEST(ProbeFacts, AFullReport)
{
    // The facts must not depend on the report's line ends: the expected lists below use CR LF for
    // both rounds.
    for (const QString& end : {QStringLiteral("\r\n"), QStringLiteral("\n")}) {
        SCOPED_TRACE(end == QLatin1String("\n") ? "LF" : "CR LF");
        const ProbeFacts f = ReadProbeFacts(report(fullReport, end), 1536);
        EXPECT_EQ(f.fileSize, QStringLiteral("1.50 KB"));
        // The file's own tag counts, not the 2022 one under the video stream, although the keys
        // are the same.
        EXPECT_EQ(f.creationTime, QStringLiteral("2021-05-01T10:00:00.000000Z"));
        EXPECT_EQ(f.duration, QStringLiteral("00:01:30.50"));
        EXPECT_EQ(f.totalBitrate, QStringLiteral(" 4200 kb/s"));
        // Kept as printed, with its leading blanks; the single facts below are cut from the same
        // line.
        EXPECT_EQ(f.videoLine, fullReport[5]);
        EXPECT_EQ(f.videoStreamNumber, QStringLiteral("0:0[0x1](und)"));
        // The hex value behind the slash is gone and the four letters stay, the same result that
        // cutCodecTag gives for this codec text.
        EXPECT_EQ(f.videoCodec, QStringLiteral("h264 (High) (avc1)"));
        EXPECT_EQ(f.pixelFormat, QStringLiteral(" yuv420p(tv, bt709, progressive)"));
        EXPECT_EQ(f.resolution, QStringLiteral("1920x1080"));
        EXPECT_EQ(f.sarDar, QStringLiteral("SAR 1:1 DAR 16:9"));
        EXPECT_EQ(f.videoBitrate, QStringLiteral("4000 kb/s"));
        EXPECT_EQ(f.frameRate, QStringLiteral("25 fps"));
        // The matrix turns by -90.00 and the fact is the opposite angle, with a blank in front.
        // The rotate tag in this report also says 90, so this check cannot tell the two sources
        // apart; the display matrix test does.
        EXPECT_EQ(f.rotate, QStringLiteral(" 90"));
        // Audio lines are listed trimmed, each closed by CR LF, the last one included.
        EXPECT_EQ(f.audioStreamList,
                  fullReport[11].trimmed() + QStringLiteral("\r\n") + fullReport[12].trimmed()
                      + QStringLiteral("\r\n"));
        // The four audio facts describe the first audio stream. The second one, with 5.1(side) and
        // 384 kb/s, shows only in the list above.
        EXPECT_EQ(f.audioCodec, QStringLiteral("aac (LC) (mp4a)"));
        EXPECT_EQ(f.sampleRate, QStringLiteral("48000 HZ"));
        EXPECT_EQ(f.audioChannels, QStringLiteral("stereo"));
        EXPECT_EQ(f.audioBitrate, QStringLiteral("128 kb/s (default)"));
        // Unlike the audio list, the subtitle list keeps the leading blanks of the report.
        EXPECT_EQ(f.subtitleStreamList, fullReport[13] + QStringLiteral("\r\n"));
        EXPECT_EQ(f.subtitleLanguages, QStringLiteral("(fre)"));
        // Of a data stream only the index, id and language are listed, not the whole line.
        EXPECT_EQ(f.dataStreamList, QStringLiteral("0:4[0x5](eng)\r\n"));
        EXPECT_EQ(f.chapterList, QStringLiteral("Chapter #0:0: start 0.000000, end 45.000000\r\n"));
        EXPECT_TRUE(f.videoFound);
        EXPECT_TRUE(f.audioFound);
    }
}

TEST(ProbeFacts, AFullReportAsANewItem)
{
    // Starts from a known module state, so that settings left by an earlier test cannot reach the
    // new item.
    initialiseModuleState();
    const ProbeFacts f = ReadProbeFacts(report(fullReport), 1536);
    BatchItem item;
    NewItemChoice choice{QStringLiteral("MOV"), QStringLiteral("MOV Container [.mov]"),
                         QStringLiteral("MOV Container [.mov]"), PresetSource::BuiltInPreset};
    fillNewItem(item, f, makeFile(QStringLiteral("/tmp/clip.mp4")), {}, {}, choice);
    // The stream facts are put in upper case for the item, so a later comparison with a codec or
    // size has to expect H264 or 1920X1080.
    EXPECT_EQ(item.VideoCodec, QStringLiteral("H264 (HIGH) (AVC1)"));
    // The leading blank of the probed pixel format survives the change of case.
    EXPECT_EQ(item.VideoPixelFormat, QStringLiteral(" YUV420P(TV, BT709, PROGRESSIVE)"));
    EXPECT_EQ(item.VideoResolution, QStringLiteral("1920X1080"));
    EXPECT_EQ(item.VideoSARDAR, QStringLiteral("SAR 1:1 DAR 16:9"));
    EXPECT_EQ(item.VideoBitrate, QStringLiteral("4000 KB/S"));
    EXPECT_EQ(item.VideoFPS, QStringLiteral("25 FPS"));
    // The total bitrate is handled differently from the stream facts: its leading blank goes and
    // its lower case stays.
    EXPECT_EQ(item.TotalBitRate, QStringLiteral("4200 kb/s"));
    EXPECT_EQ(item.AudioChannelCount, 2);
    EXPECT_EQ(item.AudioCodec, QStringLiteral("AAC (LC) (MP4A)"));
    EXPECT_EQ(item.AudioSampleRate, QStringLiteral("48000 HZ"));
    EXPECT_EQ(item.AudioChannels, QStringLiteral("STEREO"));
    EXPECT_EQ(item.AudioBitrate, QStringLiteral("128 KB/S (DEFAULT)"));
    // The summary drops the blanks inside rate and bitrate, so 48000 HZ becomes 48000HZ, but keeps
    // those inside the codec. The number behind Additional is the stream count less the one
    // described, here 2 - 1 = 1.
    EXPECT_EQ(item.AudioDisplayInfo,
              QStringLiteral("AAC (LC) (MP4A) 48000HZ STEREO 128KB/S(DEFAULT) (Additional 1 Audio Streams)"));
    // The facts as probed; the summary gives the picture as shown, turned
    // by the report's rotation.
    EXPECT_EQ(item.VideoDisplayInfo,
              QStringLiteral(
                  "H264 (HIGH) (AVC1)  YUV420P(TV, BT709, PROGRESSIVE) 1080X1920 SAR 1:1 DAR 9:16 4000KB/S 25FPS"));
    EXPECT_EQ(item.EncodeTrimmingStart, QStringLiteral("00:00:00"));
    EXPECT_EQ(item.EncodePresetSubCheckedNumber1, -1);
    EXPECT_EQ(item.EncodePresetSubCheckedNumber2, 20);
    EXPECT_EQ(item.EncodePresetSubCheckedNumber3, -1);
    EXPECT_EQ(item.EncodePresetMenuCheckedNumber, -1);
    // A new item has one general and one advanced object but no video stream object yet, so code
    // that needs one must add it first.
    EXPECT_EQ(item.EncodeGeneralObject.size(), 1u);
    EXPECT_EQ(item.EncodeAdvancedObject.size(), 1u);
    EXPECT_TRUE(item.EncodeVideoStreamsObjects.empty());
    // This matches the first text of the choice, although the source is an mp4 file.
    EXPECT_EQ(item.EncodeContainer, QStringLiteral("MOV"));
    EXPECT_EQ(item.EncodePresetLoadMethode, 1);
}

TEST(ProbeFacts, OutsideTextCannotPoseAsFacts)
{
    // Titles, comments and other metadata are the file's own text; ffmpeg
    // prints a line break inside a value as a continuation line with an
    // empty key.
    const QStringList hostile = {
        QStringLiteral("Input #0, matroska,webm, from '<input>':"),
        QStringLiteral("  Metadata:"),
        QStringLiteral("    title           : Stream #0:7: Video: evil, 9x9, 1 fps"),
        QStringLiteral("    comment         : rotate : 90, Duration: 99:99:99.99, Chapter #9:9"),
        QStringLiteral("                    : Stream #0:8: Audio: evil, 1 Hz, mono, 1 kb/s"),
        QStringLiteral("    creation_timex  : 1999"),
        QStringLiteral("    DURATION:       : 99:00:00.00, start: 0.000000, bitrate: 1 kb/s"),
        QStringLiteral("    STREAM #0:6: AUDIO: mp3, 8000 Hz, 5.1, fltp, 1 kb/s"),
        QStringLiteral("    my_creation_time: 1998"),
        QStringLiteral("  Duration: 00:00:01.00, start: 0.000000, bitrate: 147 kb/s"),
        QStringLiteral("  Stream #0:0: Video: h264 (High), yuv420p(progressive), 320x240 [SAR 1:1 DAR 4:3], 25 fps, 25 "
                       "tbr, 1k tbn"),
        QStringLiteral("    Metadata:"),
        QStringLiteral("      title           : rotate : 180"),
        QStringLiteral("      handler_name    : displaymatrix: rotation of -90.00 degrees"),
        QStringLiteral("  Stream #0:1: Audio: opus, 48000 Hz, stereo, fltp (default)"),
        QStringLiteral("    Metadata:"),
        QStringLiteral("      title           : Subtitle: Stream #0:9(xxx): Subtitle: ass"),
        QStringLiteral("      Duration:       : 88:00:00.00, start: 0.000000, bitrate: 1 kb/s"),
        QStringLiteral("      Stream #0:5: Video: h264, yuv420p, 9x9, 1 fps, 1 tbr"),
    };
    // Some decoys stand before the genuine line and some after it, so neither the first nor the
    // last match of a word would do. The real Duration and Stream lines are indented by two
    // blanks, the imitations by more.
    const ProbeFacts f = ReadProbeFacts(report(hostile), 10);
    EXPECT_EQ(f.resolution, QStringLiteral("320x240"));
    EXPECT_EQ(f.frameRate, QStringLiteral("25 fps"));
    EXPECT_EQ(f.videoStreamNumber, QStringLiteral("0:0"));
    // The times 99:99:99.99, 99:00:00.00 and 88:00:00.00 all stand in metadata and must lose to
    // the input's own line.
    EXPECT_EQ(f.duration, QStringLiteral("00:00:01.00"));
    EXPECT_EQ(f.audioCodec, QStringLiteral("opus"));
    EXPECT_EQ(f.sampleRate, QStringLiteral("48000 HZ"));
    // One line end means one audio stream: neither the continuation line nor the line in capitals
    // was added.
    EXPECT_EQ(f.audioStreamList.count(QStringLiteral("\r\n")), 1);
    // The video stream has no side data here, only a title and a handler name that quote a
    // rotation.
    EXPECT_TRUE(f.rotate.isEmpty());
    // The keys creation_timex and my_creation_time contain the wanted key but are not equal to it,
    // so the key has to match as a whole.
    EXPECT_TRUE(f.creationTime.isEmpty());
    // Absent facts do not look alike: chapters give No Chapters, the subtitle list is empty and
    // the languages give N/A.
    EXPECT_EQ(f.chapterList, QStringLiteral("No Chapters"));
    EXPECT_TRUE(f.subtitleStreamList.isEmpty());
    EXPECT_EQ(f.subtitleLanguages, QStringLiteral("N/A"));
}

TEST(ProbeFacts, RotationFromTheDisplayMatrixOfTheFirstVideoStream)
{
    // The expected turn is the matrix angle negated and brought into the range from 0 up to 360:
    // 90 becomes 360 - 90 = 270, and 45.50 becomes 314.5 without a trailing zero. Both signs of
    // 180 give 180. No turn, even written as -0.00, gives an empty text rather than 0, as does an
    // angle that cannot be read.
    struct Case {
        const char* sideData;
        const char* rotate;
    } cases[] = {
        {"displaymatrix: rotation of -90.00 degrees", " 90"},
        {"displaymatrix: rotation of 90.00 degrees", " 270"},
        {"displaymatrix: rotation of -180.00 degrees", " 180"},
        {"displaymatrix: rotation of 180.00 degrees", " 180"},
        {"displaymatrix: rotation of -0.00 degrees", ""},
        {"displaymatrix: rotation of 45.50 degrees", " 314.5"},
        {"displaymatrix: nonsense", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sideData);
        // The side data belongs to the stream line above it; the audio line that follows starts
        // the next block.
        const QStringList lines = {
            QStringLiteral("  Stream #0:0[0x1](und): Video: h264 (High), yuv420p, 320x240, 25 fps, 25 tbr"),
            QStringLiteral("    Side data:"),
            QStringLiteral("      ") + QLatin1String(c.sideData),
            QStringLiteral("  Stream #0:1[0x2](und): Audio: aac (LC), 48000 Hz, mono, fltp, 70 kb/s"),
        };
        EXPECT_EQ(ReadProbeFacts(inputReport(lines), 1).rotate, QLatin1String(c.rotate));
    }
    // A rotation tag alone (a Matroska file's ROTATE) is no turn that ffmpeg
    // gives the pictures.
    const QStringList tagOnly = {
        QStringLiteral("  Stream #0:0: Video: h264 (High), yuv420p, 640x360, 25 fps, 25 tbr, 1k tbn"),
        QStringLiteral("    Metadata:"),
        QStringLiteral("      ROTATE          : 90"),
        QStringLiteral("      rotate          : 90"),
    };
    EXPECT_TRUE(ReadProbeFacts(inputReport(tagOnly), 1).rotate.isEmpty());
    // Side data of a later stream is not the first video's.
    const QStringList later = {
        QStringLiteral("  Stream #0:0: Video: h264, yuv420p, 320x240, 25 fps, 25 tbr"),
        QStringLiteral("  Stream #0:1: Video: mjpeg, yuvj420p, 64x64, 90k tbr (attached pic)"),
        QStringLiteral("    Side data:"),
        QStringLiteral("      displaymatrix: rotation of -90.00 degrees"),
    };
    // The first video stream stays unturned although a matrix follows further down, since that one
    // stands under the attached picture.
    EXPECT_TRUE(ReadProbeFacts(inputReport(later), 1).rotate.isEmpty());
}

// A VP8 or VP9 alpha plane is told by the first video stream's own tag;
// the same words in the file's tags, in a later stream's block or as a
// title are no such plane.
TEST(ProbeFacts, AnAlphaPlaneFromTheFirstVideoStreamsTag)
{
    // The order of these three lines decides whose tag it is: tags placed after the video line are
    // the video's, after the audio line the sound's.
    const QString video = QStringLiteral("  Stream #0:0: Video: vp8, yuv420p(progressive), 160x120, 25 fps, 25 tbr");
    const QString audio = QStringLiteral("  Stream #0:1: Audio: opus, 48000 Hz, mono, fltp");
    const QString tags = QStringLiteral("    Metadata:");
    struct Case {
        const char* name;
        QStringList lines;
        bool alpha;
    };
    // The rows change one thing at a time. The key is matched without regard to case, the value
    // counts as well as the key, so 0 is no plane, and a title that quotes the tag is still a
    // title.
    const Case cases[] = {
        {"the video's tag", {video, tags, QStringLiteral("      alpha_mode      : 1"), audio}, true},
        {"its tag in capitals", {video, tags, QStringLiteral("      ALPHA_MODE      : 1"), audio}, true},
        {"a tag of 0", {video, tags, QStringLiteral("      alpha_mode      : 0"), audio}, false},
        {"the sound's tag", {video, audio, tags, QStringLiteral("      alpha_mode      : 1")}, false},
        {"a title", {video, tags, QStringLiteral("      title           : alpha_mode : 1"), audio}, false},
        {"no tag", {video, audio}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadProbeFacts(inputReport(c.lines), 1).alphaPlane, c.alpha);
    }
}

TEST(ProbeFacts, LineEndsAndTheLastLine)
{
    const QString stream = QStringLiteral("  Stream #0:0: Audio: flac, 44100 Hz, stereo, s16");
    // A report without a final line end, one with lone CRs, one with CR LF.
    for (const QString& text :
         {kHead + QStringLiteral("\n") + stream, kHead + QStringLiteral("\r") + stream + QStringLiteral("\r"),
          kHead + QStringLiteral("\r\n") + stream + QStringLiteral("\r\n")}) {
        // In the first text the stream line is also the end of the report, so a reader that takes
        // a line only when it meets a line end would find no audio at all.
        const ProbeFacts f = ReadProbeFacts(text, 0);
        EXPECT_TRUE(f.audioFound);
        EXPECT_EQ(f.audioCodec, QStringLiteral("flac"));
        EXPECT_EQ(f.audioChannels, QStringLiteral("stereo"));
        // The stream line has no kb/s field, and the missing bitrate stays empty instead of
        // becoming a fallback text.
        EXPECT_EQ(f.audioBitrate, QString());
        EXPECT_EQ(f.fileSize, QStringLiteral("0 Bytes"));
    }
    const ProbeFacts empty = ReadProbeFacts(QString(), 0);
    // An empty report still gives a ProbeFacts value, and accepted() is what tells that it is of
    // no use. Callers should ask it before they fill an item.
    EXPECT_FALSE(empty.accepted());
    EXPECT_EQ(
        notAMediaFileMessage(QStringLiteral("bad.mkv")),
        QStringLiteral(
            "FFmpeg could not read the file \"bad.mkv\".\r\n\r\nThis is not a media file or the file may be damaged."));
}

TEST(ProbeFacts, SeveralStreams)
{
    // The first video stream is an attached picture and the second the actual film, while the
    // first audio stream lacks a bitrate that the second one has.
    const QStringList lines = {
        QStringLiteral("  Stream #0:0: Video: mjpeg (Baseline), yuvj420p(pc, bt470bg/unknown/unknown), 600x600, 90k "
                       "tbr, 90k tbn (attached pic)"),
        QStringLiteral("  Stream #0:1: Video: h264, yuv420p, 1280x720, 30 fps, 30 tbr"),
        QStringLiteral("  Stream #0:2(eng): Audio: pcm_s16le ([1][0][0][0] / 0x0001), 48000 Hz, mono, s16"),
        QStringLiteral("  Stream #0:3(ger): Audio: mp3, 44100 Hz, stereo, fltp, 192 kb/s"),
        QStringLiteral("  Stream #0:4: Subtitle: ass"),
        QStringLiteral("  Stream #0:5(jpn): Subtitle: subrip"),
    };
    const ProbeFacts f = ReadProbeFacts(inputReport(lines), 1);
    // The first video line wins even as an attached picture, so the size is 600x600 and not the
    // 1280x720 of the film.
    EXPECT_EQ(f.resolution, QStringLiteral("600x600"));
    EXPECT_EQ(f.videoCodec, QStringLiteral("mjpeg (Baseline)"));
    EXPECT_EQ(f.pixelFormat, QStringLiteral(" yuvj420p(pc, bt470bg/unknown/unknown)"));
    // The picture's line has no fps field, so the rate comes from 90k tbr and only the unit is
    // changed.
    EXPECT_EQ(f.frameRate, QStringLiteral("90k fps"));
    EXPECT_EQ(f.audioCodec, QStringLiteral("pcm_s16le"));
    EXPECT_EQ(f.sampleRate, QStringLiteral("48000 HZ"));
    EXPECT_EQ(f.audioChannels, QStringLiteral("mono"));
    // The bitrate is taken from the first audio stream that states one, so it can describe another
    // stream than the codec, sample rate and channels above.
    EXPECT_EQ(f.audioBitrate, QStringLiteral("192 kb/s")); // the first stream has none
    // A subtitle stream without a language counts as (und), which keeps one entry for each stream,
    // in stream order and parted by a blank.
    EXPECT_EQ(f.subtitleLanguages, QStringLiteral("(und) (jpn)"));
    EXPECT_EQ(f.subtitleStreamList.count(QStringLiteral("\r\n")), 2);
}

TEST(ProbeFacts, AnAudioOnlySourceAsANewItem)
{
    initialiseModuleState();
    const ProbeFacts f = ReadProbeFacts(
        inputReport(
            {QStringLiteral("  Stream #0:0: Audio: pcm_s16le ([1][0][0][0] / 0x0001), 48000 Hz, mono, s16, 768 kb/s")}),
        1);
    BatchItem item;
    // The last argument is an empty choice, since these checks concern only what the report
    // supplies.
    fillNewItem(item, f, makeFile(QStringLiteral("/tmp/a.wav")), {}, {}, {});
    EXPECT_TRUE(item.VideoStreams.isEmpty());
    // Six empty facts, from codec to frame rate, joined by single blanks leave five blanks. The
    // summary is thus not empty for a source without video, and a test with isEmpty() would not
    // notice it.
    EXPECT_EQ(item.VideoDisplayInfo, QStringLiteral("     "));
    EXPECT_EQ(item.AudioChannelCount, 1);
    EXPECT_EQ(item.AudioDisplayInfo, QStringLiteral("PCM_S16LE 48000HZ MONO 768KB/S"));
    EXPECT_EQ(item.ChaptersStreams, QStringLiteral("No Chapters"));
    EXPECT_EQ(item.SubtitlesStreamsLanguages, QStringLiteral("N/A"));

    const ProbeFacts silent =
        ReadProbeFacts(inputReport({QStringLiteral("  Stream #0:0: Video: h264, yuv420p, 64x64, 25 fps, 25 tbr")}), 1);
    // The same item is filled a second time, so the count of 0 also shows that the value 1 from
    // the first source is replaced and not kept.
    fillNewItem(item, silent, makeFile(QStringLiteral("/tmp/v.mp4")), {}, {}, {});
    EXPECT_EQ(item.AudioChannelCount, 0);
    EXPECT_FALSE(item.AudioDisplayInfo.contains(QStringLiteral("Additional")));
}
