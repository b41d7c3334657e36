// The add-file wizard's decisions: what a container takes unchanged, what an
// answer does to the stream records, which subtitle streams stay soft, and
// the subtitle record of the answer.

#include "tools_fixture.h"

#include "records/audio_record.h"
#include "records/batch_item.h"
#include "records/subtitle_record.h"
#include "records/video_record.h"
#include "tools/wizard_rules.h"

using namespace kestrova;
using namespace kestrova::test;

namespace {

// One row holds the question put to checkPassthru (a container and the source's two codecs) and
// its full expected answer. The two flags tell whether each stream may be copied unchanged; the
// two defaults are the codecs to encode with when it is not.
struct PassthruCase {
    const char* container;
    const char* video;
    const char* audio;
    bool videoPossible;
    bool audioPossible;
    const char* defaultVideo;
    const char* defaultAudio;
};

} // namespace

TEST(PassthruTable, DecidesByContainerAndCodecs)
{
    // The flags are judged separately: MP4 with MPEG4 and TRUEHD copies the picture but not the
    // sound. The defaults follow the container and not the source codecs, so MP4 with no codecs at
    // all still yields H264 and AAC, while OGG and a missing container yield empty defaults, which
    // later mean that there is no fallback.
    const PassthruCase cases[] = {
        {"MP4", "H264", "AAC", true, true, "H264", "AAC"},
        // Entries the muxers refuse to take unchanged.
        {"MP4", "MSMPEG4V3", "FLAC", false, false, "H264", "AAC"},
        {"MP4", "MPEG4", "TRUEHD", true, false, "H264", "AAC"},
        {"MOV", "VP9", "PCM_S24BE", false, true, "H264", "AAC"},
        {"MOV", "MSMPEG4V3", "AAC", true, true, "H264", "AAC"}, // MOV keeps the tag
        {"AVI", "MPEG4", "PCM_S16BE", true, false, "MSMPEG4", "AC3"},
        {"AVI", "MSMPEG4V3", "PCM_S16LE", true, true, "MSMPEG4", "AC3"},
        {"MKV", "VP9", "PCM_S64BE", true, false, "H264", "AAC"},
        {"MKV", "THEORA", "PCM_S64LE", true, true, "H264", "AAC"},
        {"VOB", "MPEG2VIDEO", "PCM_S16LE", true, false, "mpeg2video", "ac3"},
        {"MXF", "DNXHD", "AC3", true, false, "mpeg2video", "pcm_s16le"},
        {"MXF", "JPEG2000", "PCM_S24BE", true, false, "mpeg2video", "pcm_s16le"},
        // "MPEG TS" runs the "mpeg" row too; the fallbacks are the last row's.
        {"MPEG TS", "H264", "PCM_DVD", true, true, "mpeg2video", "aac"},
        {"MPEG PS", "MPEG2VIDEO", "AAC", true, false, "mpeg2video", "aac"},
        {"WEBM", "VP8", "OPUS", true, true, "vp8", "ogg"},
        {"WEBP", "VP9", "", true, false, "vp8", "ogg"},
        {"FLV", "FLV1", "adpcm_swf", true, true, "SORENSON", "AAC"},
        // "eac3" holds "ac3".
        {"AVCHD", "HEVC", "EAC3", false, true, "h264", "ac3"},
        {"OGG", "THEORA", "VORBIS", false, false, "", ""},
        {"", "H264", "AAC", false, false, "", ""},
        {"MP4", "", "", false, false, "H264", "AAC"},
    };
    for (const PassthruCase& c : cases) {
        // Names the row in a failure message, since the expectations below read alike for all
        // rows.
        SCOPED_TRACE(std::string(c.container) + " " + c.video + " " + c.audio);
        const PassthruCheck check =
            checkPassthru(QLatin1String(c.container), QLatin1String(c.video), QLatin1String(c.audio));
        EXPECT_EQ(check.videoPossible, c.videoPossible);
        EXPECT_EQ(check.audioPossible, c.audioPossible);
        // These comparisons respect case, so a default must come back spelled as its row has it:
        // "MSMPEG4" for AVI, but "mpeg2video" for VOB.
        EXPECT_EQ(check.defaultVideo, QLatin1String(c.defaultVideo));
        EXPECT_EQ(check.defaultAudio, QLatin1String(c.defaultAudio));
    }
}

// The table's answer for a stream is what ffmpeg itself does with a copy of
// it into the container.
TEST_F(ToolsTest, PassthruTableAgreesWithFFmpegsCopy)
{
    requireFFmpeg();
    struct Copy {
        const char* container;
        QStringList encode; // how the source stream is made
        const char* codecName;
        bool video;
        const char* extension;
    };
    // The rows mix copies the table allows with copies it refuses. MSMPEG4V3 stands here for both
    // MP4 and MOV because checkPassthru answers the two differently: no for MP4, yes for MOV.
    const Copy copies[] = {
        {"MP4", {"-c:v", "mpeg4"}, "MPEG4", true, "mp4"},
        {"MP4", {"-c:v", "msmpeg4v3"}, "MSMPEG4V3", true, "mp4"},
        {"MP4", {"-c:a", "flac"}, "FLAC", false, "mp4"},
        {"MOV", {"-c:v", "msmpeg4v3"}, "MSMPEG4V3", true, "mov"},
        {"AVI", {"-c:a", "pcm_s16be"}, "PCM_S16BE", false, "avi"},
        {"MKV", {"-c:a", "pcm_s24be"}, "PCM_S24BE", false, "mkv"},
    };
    for (const Copy& c : copies) {
        SCOPED_TRACE(std::string(c.container) + " " + c.codecName);
        // The stream is first encoded into Matroska, and that step has to succeed. A failure in
        // the second run then comes from the copy into the container under test and not from
        // making the source.
        const QString source = dir.filePath(QStringLiteral("source.mkv"));
        QStringList make = c.video ? videoSource(0.2) : audioSource(0.2);
        // Both runs write to names that earlier rows may have used, source.mkv in each turn and
        // copy.mp4 for three of them, so "-y" is needed to let ffmpeg overwrite them.
        make << c.encode << QStringLiteral("-y") << source;
        ASSERT_EQ(runTool(ffmpeg(), make), 0);
        const QString copy = dir.filePath(QStringLiteral("copy.") + QLatin1String(c.extension));
        // The exit code is kept and not asserted, because a refused copy is a valid outcome here:
        // it is the answer the table has to match.
        const bool copied = runTool(ffmpeg(),
                                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), source,
                                     QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-y"), copy})
            == 0;
        // The source has one stream, so the other codec is passed empty, and the comparison below
        // reads the flag of the stream that was really copied.
        const PassthruCheck check =
            checkPassthru(QLatin1String(c.container), c.video ? QLatin1String(c.codecName) : QLatin1String(""),
                          c.video ? QLatin1String("") : QLatin1String(c.codecName));
        EXPECT_EQ(c.video ? check.videoPossible : check.audioPossible, copied);
    }
}

// Where the stream table holds a cell of the source's stream, the cell
// decides what the wizard offers: FLAC goes into MP4 (with the strict mode
// the line writes), MP3 not into RealMedia, and a sound of a codec the
// table holds no cell of (RealAudio's Cook, which ffmpeg cannot encode to
// measure) is not copied; a picture of no cell keeps the list's answer.
TEST(PassthruTable, FollowsTheStreamTable)
{
    struct Case {
        const char* container;
        const char* extension;
        const char* video;
        const char* audio;
        bool videoPossible;
        bool audioPossible;
    };
    const Case cases[] = {
        {"MP4", ".mp4", "H264 (HIGH)", "FLAC", true, true},
        {"RealMedia", ".rm", "H264 (HIGH)", "MP3", false, false},
        {"MKV", ".mkv", "VC1 (ADVANCED)", "COOK", true, false},
        {"AVI", ".avi", "H264 (HIGH)", "EAC3", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.container);
        BatchItem item;
        item.EncodeContainer = QLatin1String(c.container);
        item.EncodeFileExtension = QLatin1String(c.extension);
        item.sourcePath = makeFile(QStringLiteral("/media/film.mkv"));
        item.VideoCodec = QLatin1String(c.video);
        // The two stream lines are the same in all rows, even where the picture is VC1 or the
        // sound is COOK. What varies is VideoCodec and AudioCodec, so a new row has to state its
        // codecs there.
        item.VideoStreams = QStringLiteral("Stream #0:0: Video: h264");
        item.AudioCodec = QLatin1String(c.audio);
        item.AudioStreams = QStringLiteral("Stream #0:1: Audio: x, 48000 Hz, stereo");
        item.AudioChannels = QStringLiteral("stereo");
        item.AudioSampleRate = QStringLiteral("48000 HZ");
        PassthruCheck check = checkPassthru(item.EncodeContainer, item.VideoCodec, item.AudioCodec);
        // The picture starts as possible whatever the list said, so the row shows what
        // followStreamTable does to it: RealMedia turns it to false, MKV with VC1 leaves it true.
        // The sound keeps the list's answer as its start: for FLAC in MP4 that is false, and the
        // stream table has to raise it to true.
        check.videoPossible = true;
        followStreamTable(item, check);
        EXPECT_EQ(check.videoPossible, c.videoPossible);
        EXPECT_EQ(check.audioPossible, c.audioPossible);
    }
}

TEST(PassthruAnswer, WritesPassThruOrTheFallback)
{
    // This one check serves all rows and supplies the fallbacks H264 and AAC. Whether a stream
    // becomes "PassThru" is decided by the answer given in the row.
    const PassthruCheck mp4 = checkPassthru(QStringLiteral("MP4"), QStringLiteral("H264"), QStringLiteral("AAC"));
    struct Case {
        bool video, audio;
        const char* videoBefore;
        const char* audioBefore;
        bool sourceHasAudio;
        const char* videoAfter;
        const char* audioAfter;
    };
    // A yes overwrites whatever codec was set: H265 becomes "PassThru". A no replaces nothing but
    // a "PassThru" already there: in the second row the video goes back to H264, while in the last
    // row ProRes stays as it was.
    const Case cases[] = {
        {true, false, "H264", "PassThru", true, "PassThru", "AAC"},
        {false, true, "PassThru", "AC3", true, "H264", "PassThru"},
        {true, true, "H265", "AC3", true, "PassThru", "PassThru"},
        {false, false, "PassThru", "PassThru", true, "H264", "AAC"},
        // Without audio in the source an audio "PassThru" stays.
        {false, false, "ProRes", "PassThru", false, "ProRes", "PassThru"},
    };
    for (const Case& c : cases) {
        BatchItem item;
        item.EncodeVideoStreamsObjects.push_back(std::make_shared<VideoObject>());
        item.EncodeAudioStreamsObjects.push_back(std::make_shared<AudioObject>());
        item.video()->codec = QLatin1String(c.videoBefore);
        item.EncodeAudioStreamsObjects[0]->codec = QLatin1String(c.audioBefore);
        item.AudioStreams = c.sourceHasAudio ? QStringLiteral("Stream #0:1: Audio: aac") : QString();
        applyPassthruAnswer(item, 0, c.video, c.audio, mp4);
        EXPECT_EQ(item.video()->codec, QLatin1String(c.videoAfter));
        EXPECT_EQ(item.EncodeAudioStreamsObjects[0]->codec, QLatin1String(c.audioAfter));
    }

    // No records: nothing to write, no error.
    BatchItem empty;
    // Both calls pass 0 while the record lists are empty, so each function must look at the lists
    // before it touches a record. There is nothing to compare afterwards; the test passes by
    // getting through.
    applyPassthruAnswer(empty, 0, true, true, mp4);
    fallBackFromPassthru(empty, 0, mp4);

    // Nothing possible: "PassThru" falls back at once; a container no row
    // names has no fallback and keeps it.
    BatchItem item;
    item.EncodeVideoStreamsObjects.push_back(std::make_shared<VideoObject>());
    item.EncodeAudioStreamsObjects.push_back(std::make_shared<AudioObject>());
    // The lower-case spelling is deliberate test data: the AVI step below replaces it, which shows
    // that "PassThru" is recognised whatever its case.
    item.video()->codec = QStringLiteral("passthru");
    item.EncodeAudioStreamsObjects[0]->codec = QStringLiteral("PassThru");
    // The order of the two fallbacks matters. The OGG check has empty defaults and must leave the
    // codec exactly as written, so that the AVI check then finds a pass-through to replace.
    fallBackFromPassthru(item, 0, checkPassthru(QStringLiteral("OGG"), QStringLiteral("THEORA"), QString()));
    EXPECT_EQ(item.video()->codec, QStringLiteral("passthru"));
    fallBackFromPassthru(item, 0, checkPassthru(QStringLiteral("AVI"), QStringLiteral("VP9"), QStringLiteral("OPUS")));
    EXPECT_EQ(item.video()->codec, QStringLiteral("MSMPEG4"));
    // This item was given no AudioStreams, yet its sound falls back to AC3. The condition that the
    // source has audio, which keeps "PassThru" in the last row above, does not hold back a direct
    // call of fallBackFromPassthru.
    EXPECT_EQ(item.EncodeAudioStreamsObjects[0]->codec, QStringLiteral("AC3"));
}

TEST(SoftSubtitleCompatibility, ByContainerAndCodecToken)
{
    // The lines differ around the codec on purpose: one has a language before "Subtitle:", one has
    // a tag in brackets after the codec. Neither may disturb finding the codec token.
    const QString subrip = QStringLiteral("Stream #0:2(eng): Subtitle: subrip");
    const QString ass = QStringLiteral("Stream #0:3: Subtitle: ass");
    const QString pgs = QStringLiteral("Stream #0:4: Subtitle: hdmv_pgs_subtitle");
    const QString dvb = QStringLiteral("Stream #0:5: Subtitle: dvb_subtitle");
    const QString dvd = QStringLiteral("Stream #0:6: Subtitle: dvd_subtitle");
    const QString movText = QStringLiteral("Stream #0:7: Subtitle: mov_text (tx3g / 0x67337874)");
    struct Case {
        const char* container;
        const char* extension;
        // A reference to one of the strings above, which live until the test ends and so outlast
        // the table.
        const QString& stream;
        bool fits;
    };
    // As the line writes them: copied, or text converted to the
    // container's own text (mov_text in MP4, SubRip in Matroska, WebVTT in
    // WebM); pictures are never made text.
    const Case cases[] = {
        {"MP4", ".mp4", subrip, true},
        {"MP4", ".mp4", ass, true},
        {"MP4", ".mp4", pgs, false},
        {"MP4", ".mp4", dvb, false},
        {"MP4", ".mp4", dvd, true},
        {"MP4", ".mp4", movText, true},
        {"MOV", ".mov", subrip, true},
        {"MOV", ".mov", pgs, false},
        {"mkv", ".mkv", pgs, true},
        {"MKV", ".mkv", dvd, true},
        // A drone's telemetry.
        {"MKV", ".mkv", movText, true},
        {"VOB", ".vob", dvd, true},
        {"VOB", ".vob", subrip, false},
        {"MPEG TS", ".ts", dvb, true},
        {"MPEG TS", ".ts", pgs, false},
        {"AVI", ".avi", subrip, false},
        {"MXF", ".mxf", dvd, false},
        {"WEBM", ".webm", ass, true},
        {"WEBM", ".webm", subrip, true},
        {"WEBM", ".webm", dvd, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.container) + " " + c.stream.toStdString());
        // Being a picture does not settle the answer: MP4 takes dvd_subtitle but not dvb_subtitle,
        // and MPEG TS takes dvb_subtitle but not hdmv_pgs_subtitle. The container's name is
        // matched without regard to case, as the "mkv" and "MKV" rows show.
        EXPECT_EQ(subtitleStreamFitsContainer(QLatin1String(c.container), QLatin1String(c.extension), c.stream),
                  c.fits);
    }
}

// WebM's muxer takes no copy of a text subtitle: its text is written as
// WebVTT, which it keeps, so the wizard offers it soft.
TEST_F(ToolsTest, WebmTakesTextSubtitlesAsWebVtt)
{
    requireFFmpeg();
    const QString srt = writeText(QStringLiteral("a.srt"), QStringLiteral("1\n00:00:00,000 --> 00:00:00,500\nHi\n"));
    const auto written = [&](const char* codec) {
        QStringList args = videoSource(0.5);
        // The maps take the picture from the first input and the subtitle from the second. The
        // picture is encoded as VP8, which WebM accepts, so the subtitle codec decides whether the
        // run succeeds.
        args << QStringLiteral("-i") << srt << QStringLiteral("-map") << QStringLiteral("0:v") << QStringLiteral("-map")
             << QStringLiteral("1") << QStringLiteral("-c:v") << QStringLiteral("libvpx") << QStringLiteral("-c:s")
             << QLatin1String(codec) << QStringLiteral("-y") << dir.filePath(QStringLiteral("out.webm"));
        QString output;
        return runTool(ffmpeg(), args, &output) == 0;
    };
    EXPECT_FALSE(written("ass"));
    EXPECT_TRUE(written("webvtt"));
    EXPECT_TRUE(subtitleStreamFitsContainer(QStringLiteral("WEBM"), QStringLiteral(".webm"),
                                            QStringLiteral("Stream #0:1: Subtitle: ass")));
}

TEST(WizardSubtitle, ReplacesTheSoftAndHardRecords)
{
    const auto record = [](const char* type) {
        auto r = std::make_shared<SubtitleObject>();
        r->Type = QLatin1String(type);
        return r;
    };
    BatchItem item;
    // Two records differ from the wizard's spelling or type on purpose: "soft" has to be removed
    // as "Soft" is, and "Other" has to survive. The new record goes to the end, so the list
    // becomes Other, Soft.
    item.EncodeSubtitleObjects = {record("Hard"), record("Soft"), record("Other"), record("soft")};
    bool videoPassthru = true;
    // The flags after the stream number are the soft and the hard answer. The last argument is
    // changed by the call: a soft subtitle leaves the video's pass-through alone, a hard one
    // clears it, since burning text into the picture means encoding it again.
    addWizardSubtitle(item, 2, true, false, QStringLiteral("UTF-8"), videoPassthru);
    ASSERT_EQ(item.EncodeSubtitleObjects.size(), 2u);
    EXPECT_EQ(item.EncodeSubtitleObjects[0]->Type, QStringLiteral("Other"));
    const SubtitleObject& soft = *item.EncodeSubtitleObjects[1];
    EXPECT_EQ(soft.Type, QStringLiteral("Soft"));
    EXPECT_EQ(soft.StreamCopy, 2);
    EXPECT_TRUE(soft.SoftCopyEmbededSubtitleStream);
    EXPECT_FALSE(soft.SoftUseExternalFile);
    EXPECT_EQ(soft.StreamLangauge, QStringLiteral("English [eng]"));
    EXPECT_EQ(soft.ExternalSubtitleCharEncoding, QStringLiteral("UTF-8"));
    EXPECT_EQ(soft.StreamHardBurnStreamID, 0);
    EXPECT_TRUE(videoPassthru);

    // This call removes the Soft record made above, so the reference `soft` must not be read from
    // here on.
    addWizardSubtitle(item, 1, false, true, QStringLiteral("UTF-16"), videoPassthru);
    ASSERT_EQ(item.EncodeSubtitleObjects.size(), 2u);
    const SubtitleObject& hard = *item.EncodeSubtitleObjects[1];
    EXPECT_EQ(hard.Type, QStringLiteral("Hard"));
    EXPECT_EQ(hard.StreamHardBurnStreamID, 0);
    EXPECT_TRUE(hard.HardburningUseEmbededStream);
    // The chosen encoding lands in a different field for each kind: a hard record has it in
    // CharsetEncoding and keeps "Auto" in ExternalSubtitleCharEncoding, where the soft record had
    // its UTF-8.
    EXPECT_EQ(hard.CharsetEncoding, QStringLiteral("UTF-16"));
    EXPECT_EQ(hard.ExternalSubtitleCharEncoding, QStringLiteral("Auto"));
    EXPECT_TRUE(hard.StreamLangauge.isEmpty());
    EXPECT_FALSE(videoPassthru);

    // "None", or no answer: nothing changes.
    videoPassthru = true;
    // Each call lacks something else: stream 0 is "None", the second has neither soft nor hard
    // chosen, and -1 is no selection. The last one asks for hard, so it would clear videoPassthru
    // if the number were not checked first. The old Hard record has to stay too, hence the size of
    // 2.
    addWizardSubtitle(item, 0, true, false, QStringLiteral("UTF-8"), videoPassthru);
    addWizardSubtitle(item, 3, false, false, QStringLiteral("UTF-8"), videoPassthru);
    addWizardSubtitle(item, -1, false, true, QStringLiteral("UTF-8"), videoPassthru);
    EXPECT_EQ(item.EncodeSubtitleObjects.size(), 2u);
    EXPECT_TRUE(videoPassthru);
}

TEST(WizardPlacement, LowerEdgeAtTheMiddleCentredOverTheList)
{
    // The third argument is the list's height and the fourth its width. Across: 100 + 600/2 -
    // 714/2 = 43. Down: 50 + 800/2 - 239 = 211, which puts the wizard's lower edge at the list's
    // middle.
    EXPECT_EQ(wizardPlacement(100, 50, 800, 600, 714, 239), QPoint(43, 211));
    // The width 5 is odd, so the halves must not be rounded early: 2.5 - 13 is -10.5 and ends as
    // -10, while cutting 5/2 to 2 first would give -11.
    EXPECT_EQ(wizardPlacement(0, 0, 0, 5, 26, 10), QPoint(-10, -10)); // -10.5 goes toward zero
}

TEST(SubtitleStreamRows, OneRowPerClosedLine)
{
    // Rows are trimmed of leading blanks and tabs and of the carriage return. The blank line is
    // closed, so it yields an empty row instead of being skipped; "late" has no line end after it
    // and is dropped. That makes three rows.
    EXPECT_EQ(subtitleStreamRows(QStringLiteral("  Stream #0:2: Subtitle: subrip\r\n\tStream #0:3: Subtitle: ass\r\n"
                                                "\r\nlate")),
              QStringList({QStringLiteral("Stream #0:2: Subtitle: subrip"),
                           QStringLiteral("Stream #0:3: Subtitle: ass"), QString()}));
    EXPECT_TRUE(subtitleStreamRows(QString()).isEmpty());
}
