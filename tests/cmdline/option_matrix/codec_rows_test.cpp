// Codec rows that failed in the encoder or wrote another file than they
// said: each built by the real builder, run by ffmpeg (the DASH rows by the
// engine, as Start runs them), the output decoded to its end and measured.
// A row that cannot work with the other values chosen is refused at the
// build with the reason, before ffmpeg fails on it.

#include "cmdline/cmdline_fixture.h"

#include "batch/batch_list.h"
#include "cmdline/codecs/encoder_checks.h"
#include "cmdline/common/output_naming.h"
#include "cmdline/encode_starter.h"
#include "engine/batch_scheduler.h"
#include "engine/main_engine.h"
#include "prefs/ffmpeg_capabilities.h"
#include "records/audio_record.h"
#include "records/video_record.h"
#include "rules/audio_codec_limits.h"
#include "support/start_support.h"

#include <functional>

namespace kestrova::test {
namespace {

// The frames of the first video stream, counted by decoding the file to its
// end; -1 when it does not decode cleanly.
int decodedFrames(const QString& path)
{
    QString errors;
    if (runTool(ffmpegPath(), {"-v", "error", "-i", path, "-f", "null", "-"}, &errors) != 0
        || !errors.trimmed().isEmpty())
        return -1;
    QString text;
    runTool(findTool(QStringLiteral("ffprobe")),
            {"-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries", "stream=nb_read_frames", "-of",
             "default=nw=1:nk=1", path},
            &text);
    bool ok = false;
    const int frames = text.trimmed().toInt(&ok);
    return ok ? frames : -1;
}

using RowSetUp = std::function<void(BatchItem&, AdvancedObject&)>;

class CodecRows : public QuietBuildTest {
protected:
    void SetUp() override
    {
        QuietBuildTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        m_folder = m_dir.filePath(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(m_folder));
        ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());
        ffmpegCapabilities().FFmpegHasLibvorbis = ffmpegHasEncoder(QStringLiteral("libvorbis"));
    }
    void TearDown() override
    {
        runEventsUntil([] { return false; }, 20);
        QuietBuildTest::TearDown();
    }

    // An item of the built-in preset for a clip of `seconds` at `size`, with
    // the container and video codec given, changed by `setUp`.
    BatchItemPtr item(const char* container, const char* extension, const char* codec, const RowSetUp& setUp,
                      const QString& size = QStringLiteral("160x120"), double seconds = 1.0)
    {
        // One clip for each size and length; one output name for each item.
        const QString clip = m_dir.filePath(QStringLiteral("clip%1_%2.mp4").arg(size).arg(seconds));
        if (!QFileInfo::exists(clip)) {
            EXPECT_TRUE(makeTestClip(clip, seconds, true,
                                     {QStringLiteral("-s"), size, QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                      QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-c:a"),
                                      QStringLiteral("aac")}));
        }
        const QString source = m_dir.filePath(QStringLiteral("source%1.mp4").arg(++m_clips));
        QFile::link(clip, source);
        BatchItemPtr made = makeItem(source, m_folder, size.toUpper());
        made->PlayTime = QStringLiteral("00:00:%1").arg(seconds, 5, 'f', 2, QLatin1Char('0'));
        made->EncodeContainer = QLatin1String(container);
        made->EncodeFileExtension = QLatin1String(extension);
        made->video()->codec = QLatin1String(codec);
        setUp(*made, *made->advanced());
        BatchItems.append(made);
        return made;
    }

    // Builds the item's line; its refusal's message, empty when it built.
    static QString build(const BatchItemPtr& item)
    {
        try {
            BuildFFmpegCommandLine(item);
        } catch (const CommandLineBuildError& e) {
            return e.message();
        }
        return QString();
    }

    // Builds and runs the line; true when ffmpeg ended well.
    static bool buildAndRun(const BatchItemPtr& item)
    {
        const QString refusal = build(item);
        EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
        if (!refusal.isEmpty())
            return false;
        QString log;
        const int exit = runLine(item->plan.encodeLine, &log);
        EXPECT_EQ(exit, 0) << log.right(1500).toStdString() << "\n" << item->plan.encodeLine.toStdString();
        return exit == 0;
    }

    QString m_folder;
    int m_clips = 0;
};

// The loop delay is milliseconds; ffmpeg's GIF muxer counts hundredths.
TEST_F(CodecRows, GifLoopDelayLastsItsMilliseconds)
{
    SKIP_WITHOUT_FFMPEG();
    for (const auto& [row, seconds] : {std::pair{"100ms", 1.1}, std::pair{"2000ms", 3.0}}) {
        SCOPED_TRACE(row);
        const BatchItemPtr gif = item("GIF", ".gif", "GIF", [row = row](BatchItem& i, AdvancedObject& a) {
            i.EncodeAudioStreamsObjects.clear();
            i.video()->PixelFormat = QStringLiteral("Default");
            a.EncodeOption_GIFLoopDelay = QLatin1String(row);
        });
        ASSERT_TRUE(buildAndRun(gif));
        EXPECT_NEAR(durationOf(probe(gif->outputFile->path())), seconds, 0.05);
        EXPECT_EQ(decodedFrames(gif->outputFile->path()), 25);
    }
}

// The GOP multiplier x0.5 gives an interval shorter than the one-second
// minimum: the minimum is held to it (x265 crashed on the reverse).
TEST_F(CodecRows, X265HalfGopKeepsTheMinimumWithinTheInterval)
{
    SKIP_WITHOUT_FFMPEG();
    const BatchItemPtr x265 = item("MKV", ".mkv", "H265", [](BatchItem&, AdvancedObject& a) {
        a.EncodeOption_GOPAutoSet = true;
        a.EncodeOption_AutoGOPMultiplier = 3; // "x0.5"
    });
    ASSERT_TRUE(buildAndRun(x265));
    EXPECT_TRUE(x265->plan.encodeLine.contains(QStringLiteral("min-keyint=12:keyint=12")))
        << x265->plan.encodeLine.toStdString();
    EXPECT_EQ(decodedFrames(x265->outputFile->path()), 25);
    // A typed GOP below the minimum slider.
    const BatchItemPtr typed = item("MKV", ".mkv", "H265", [](BatchItem&, AdvancedObject& a) {
        a.EncodeOption_KeyintMin = 200;
        a.EncodeOption_GOPSize = QStringLiteral("10");
    });
    ASSERT_TRUE(buildAndRun(typed));
    EXPECT_TRUE(typed->plan.encodeLine.contains(QStringLiteral("min-keyint=10:keyint=10")));
    EXPECT_EQ(decodedFrames(typed->outputFile->path()), 25);
}

// x265's rows that need other values than those chosen: run where they
// fit; where they do not, the stored value is written as its mend and the
// plan's note says why (the window greys the row with the same note).
TEST_F(CodecRows, X265RowsRunOrAreWrittenAsTheirMend)
{
    SKIP_WITHOUT_FFMPEG();
    const auto tenBitRate = [](BatchItem& i, AdvancedObject& a) {
        i.video()->PixelFormat = QStringLiteral("yuv420p10le");
        i.video()->CRF = -1;
        i.video()->bitratePreset = 0;
        i.video()->bitrateManual = QStringLiteral("300");
        a.EncodeOption_265Profile = 7; // Main10
    };
    struct Case {
        const char* name;
        RowSetUp setUp;
        const char* note;       // the note of the value written as its mend; empty: written as stored
        const char* notWritten; // what the stored value writes, missing from the mended line
        QString size = QStringLiteral("160x120");
    } cases[] = {
        {"UHD-BD on the preset's 8-bit format", [](BatchItem&, AdvancedObject& a) { a.EncodeOption_265UHDBD = true; },
         "libx265 does not take UHD Blu-ray compatibility with the pixel format YUV420p", "uhd-bd"},
        {"UHD-BD on an 8-bit source",
         [](BatchItem& i, AdvancedObject& a) {
             i.video()->PixelFormat = QStringLiteral("Default");
             a.EncodeOption_265UHDBD = true;
         },
         "UHD Blu-ray compatibility with the pixel format yuv420p", "uhd-bd"},
        {"UHD-BD on 10 bits",
         [](BatchItem& i, AdvancedObject& a) {
             i.video()->PixelFormat = QStringLiteral("yuv420p10le");
             a.EncodeOption_265UHDBD = true;
         },
         "", ""},
        {"level 1 at 320x240", [](BatchItem&, AdvancedObject& a) { a.EncodeOption_265Level = 1; },
         "level 1 for 320x240 at 25 fps: it takes up to 36864 luma samples a picture and 552960 a second; the "
         "picture needs level 2",
         "level=1", QStringLiteral("320x240")},
        {"level 2 at 320x240", [](BatchItem&, AdvancedObject& a) { a.EncodeOption_265Level = 2; }, "", "",
         QStringLiteral("320x240")},
        {"level 1 at 128x96", [](BatchItem&, AdvancedObject& a) { a.EncodeOption_265Level = 1; }, "", "",
         QStringLiteral("128x96")},
        {"Dolby Vision 5.0 on Main",
         [](BatchItem& i, AdvancedObject& a) {
             i.video()->CRF = -1;
             i.video()->bitratePreset = 5;
             a.EncodeOption_265Profile = 1;
             a.EncodeOption_265DolbyVisionProfile = 1;
         },
         "Dolby Vision profile 5.0 with another profile than Main10", "dolby-vision"},
        {"Dolby Vision 8.2 on the preset's 8-bit format",
         [](BatchItem& i, AdvancedObject& a) {
             i.video()->CRF = -1;
             i.video()->bitratePreset = 5;
             a.EncodeOption_265DolbyVisionProfile = 3;
         },
         "Dolby Vision profile 8.2 with the pixel format YUV420p", "dolby-vision"},
        {"Dolby Vision 8.1 without mastering display",
         [&](BatchItem& i, AdvancedObject& a) {
             tenBitRate(i, a);
             a.EncodeOption_265DolbyVisionProfile = 2;
         },
         "Dolby Vision profile 8.1 without mastering display data", "dolby-vision"},
        {"Dolby Vision 5.0 at constant quality",
         [&](BatchItem& i, AdvancedObject& a) {
             tenBitRate(i, a);
             i.video()->CRF = 24;
             a.EncodeOption_265DolbyVisionProfile = 1;
         },
         "with constant quality and no rate buffer", "dolby-vision"},
        {"Dolby Vision 5.0 on Main10",
         [&](BatchItem& i, AdvancedObject& a) {
             tenBitRate(i, a);
             a.EncodeOption_265DolbyVisionProfile = 1;
         },
         "", ""},
        {"Dolby Vision 8.1 with mastering display",
         [&](BatchItem& i, AdvancedObject& a) {
             tenBitRate(i, a);
             setExampleMasteringDisplay(a);
             a.EncodeOption_265DolbyVisionProfile = 2;
         },
         "", ""},
        {"Dolby Vision 8.2 on Main10",
         [&](BatchItem& i, AdvancedObject& a) {
             tenBitRate(i, a);
             a.EncodeOption_265DolbyVisionProfile = 3;
         },
         "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BatchItemPtr x265 = item("MKV", ".mkv", "H265", c.setUp, c.size);
        ASSERT_TRUE(buildAndRun(x265));
        EXPECT_EQ(decodedFrames(x265->outputFile->path()), 25);
        const QStringList& notes = x265->plan.mendNotes;
        if (!*c.note) {
            EXPECT_TRUE(notes.isEmpty()) << notes.join(QLatin1Char('\n')).toStdString();
            continue;
        }
        ASSERT_EQ(notes.size(), 1) << notes.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(notes.front().contains(QLatin1String(c.note))) << notes.front().toStdString();
        EXPECT_FALSE(x265->plan.encodeLine.contains(QLatin1String(c.notWritten)))
            << x265->plan.encodeLine.toStdString();
    }
}

// Other rows that cannot work with what they are given, said at the build;
// MPEG-4's DC precision is the one it codes.
TEST_F(CodecRows, RowsThatCannotWorkAreRefusedWithTheReason)
{
    SKIP_WITHOUT_FFMPEG();
    const BatchItemPtr svt = item("MKV", ".mkv", "AV1", [](BatchItem&, AdvancedObject& a) {
        a.EncodeOption_AV1Encoder = 1;
        a.EncodeOption_ColorSpace = 1; // RGB
    });
    // A stored RGB (a preset made for another encoder) is written as the
    // first row and the row says why; the window greys it for SVT-AV1.
    const std::vector<ChoiceProblem> svtProblems = encoderChoiceProblems(*svt);
    ASSERT_EQ(svtProblems.size(), 1u);
    EXPECT_TRUE(svtProblems[0].refused.contains(QStringLiteral("the identity matrix needs 4:4:4 pictures")))
        << svtProblems[0].refused.toStdString();
    ASSERT_TRUE(buildAndRun(svt));
    EXPECT_FALSE(svt->plan.encodeLine.contains(QStringLiteral("rgb"), Qt::CaseInsensitive))
        << svt->plan.encodeLine.toStdString();
    EXPECT_EQ(decodedFrames(svt->outputFile->path()), 25);
    const BatchItemPtr skipped = item("MKV", ".mkv", "H264", [](BatchItem&, AdvancedObject& a) {
        a.EncodeOption_DecodeFrameFilter = 5; // "All"
    });
    EXPECT_TRUE(build(skipped).startsWith(QStringLiteral("Skip Frame \"All\" (Decoding in the advanced settings)")))
        << build(skipped).toStdString();
    // Every row but the last still decodes frames.
    const BatchItemPtr keyframes = item("MKV", ".mkv", "H264", [](BatchItem&, AdvancedObject& a) {
        a.EncodeOption_DecodeFrameFilter = 4; // "Nokey"
    });
    ASSERT_TRUE(buildAndRun(keyframes));
    EXPECT_GE(decodedFrames(keyframes->outputFile->path()), 1);

    for (const auto& [codec, precision] : {std::pair{"MPEG4", 10}, std::pair{"MPEG2VIDEO", 10},
                                           std::pair{"MPEG2VIDEO", 16}, std::pair{"MPEG1VIDEO", 9}}) {
        SCOPED_TRACE(std::string(codec) + " " + std::to_string(precision));
        const BatchItemPtr mpeg = item("MPEG", ".mpg", codec, [precision = precision](BatchItem& i, AdvancedObject& a) {
            i.EncodeAudioStreamsObjects.clear();
            a.EncodeOption_IntraDCprecision = precision;
        });
        if (QLatin1String(codec) == QLatin1String("MPEG4")) {
            mpeg->EncodeContainer = QStringLiteral("AVI");
            mpeg->EncodeFileExtension = QStringLiteral(".avi");
        }
        ASSERT_TRUE(buildAndRun(mpeg));
        EXPECT_EQ(decodedFrames(mpeg->outputFile->path()), 25);
    }
}

// libvorbis's bitrates depend on its channels: every bitrate row the
// window offers Vorbis with 4.0, 5.0 or mono runs, at the row's bitrate
// where the channels take it, else at the nearest they take; the window
// offers only the rows the channels take.
TEST_F(CodecRows, VorbisBitratesFollowTheChannels)
{
    SKIP_WITHOUT_FFMPEG();
    if (!ffmpegHasEncoder(QStringLiteral("libvorbis")))
        GTEST_SKIP() << "this ffmpeg has no libvorbis";
    const QString source = m_dir.filePath(QStringLiteral("noise.mka"));
    ASSERT_EQ(runTool(ffmpegPath(),
                      {"-v", "error", "-f", "lavfi", "-i", "anoisesrc=d=0.5:r=48000:a=0.3", "-ac", "2", "-c:a",
                       "pcm_s16le", source}),
              0);
    struct Channels {
        const char* row;
        int count;
        int lowest; // kbit/s at 48 kHz
        int highest;
    };
    // The rows at and around each window's ends (the window offers 64 to
    // 448 kbit/s for Vorbis).
    const std::pair<Channels, std::vector<const char*>> rows[] = {
        {{"4.0", 4, 128, 960}, {"64kbit/s", "96kbit/s", "128kbit/s", "448kbit/s"}},
        {{"5.0", 5, 160, 1200}, {"64kbit/s", "128kbit/s", "160kbit/s", "448kbit/s"}},
        {{"Mono", 1, 32, 240}, {"64kbit/s", "192kbit/s", "256kbit/s", "448kbit/s"}},
    };
    for (const auto& [channels, bitrates] : rows) {
        for (const char* bitrate : bitrates) {
            SCOPED_TRACE(std::string(channels.row) + " " + bitrate);
            BatchItemPtr ogg = makeItem(source, m_folder);
            ogg->EncodeVideoStreamsObjects.clear();
            ogg->VideoStreams.clear();
            ogg->AudioStreams = QStringLiteral("Stream #0:0: Audio: pcm_s16le, 48000 Hz, stereo, s16, 1536 kb/s\r\n");
            ogg->AudioChannels = QStringLiteral("stereo");
            ogg->EncodeContainer = QStringLiteral("OGG");
            ogg->EncodeFileExtension = QStringLiteral(".ogg");
            AudioObject& audio = *ogg->EncodeAudioStreamsObjects[0];
            audio.codec = QStringLiteral("OGG");
            audio.bitrate = QLatin1String(bitrate);
            audio.sampelrate = QStringLiteral("48000Hz");
            audio.channels = QLatin1String(channels.row);
            BatchItems.append(ogg);
            const int kbps = QString::fromLatin1(bitrate).section(QLatin1Char('k'), 0, 0).toInt();
            const bool fits = kbps >= channels.lowest && kbps <= channels.highest;
            EXPECT_EQ(audioCodecTakesBitrate(QStringLiteral("OGG"), kbps, channels.count, 48000), fits);
            ASSERT_TRUE(buildAndRun(ogg));
            const int written = std::clamp(kbps, channels.lowest, channels.highest);
            EXPECT_TRUE(ogg->plan.encodeLine.contains(QStringLiteral(" -ab %1k").arg(written)))
                << ogg->plan.encodeLine.toStdString();
            const QJsonArray streams = streamsOf(ogg->outputFile->path());
            ASSERT_EQ(streams.size(), 1);
            EXPECT_EQ(streams.at(0).toObject().value(QStringLiteral("channels")).toInt(), channels.count);
            QString errors;
            EXPECT_EQ(runTool(ffmpegPath(), {"-v", "error", "-i", ogg->outputFile->path(), "-f", "null", "-"}, &errors),
                      0);
            EXPECT_TRUE(errors.trimmed().isEmpty()) << errors.toStdString();
            QFile::remove(ogg->outputFile->path());
            BatchItems.clear();
        }
    }
}

// DASH in WebM: the manifest reads each rendition's cues, which start at
// keyframes; SVT-AV1 makes its keyframes at its own interval only.
TEST_F(CodecRows, WebmDashWritesItsManifestForEveryEncoder)
{
    SKIP_WITHOUT_FFMPEG();
    FakeDesktopServices services;
    m_host.dashList = [] {
        return std::vector<DashRepresentation>{{QStringLiteral("320x180"), QStringLiteral("500k")},
                                               {QStringLiteral("160x90"), QStringLiteral("250k")}};
    };
    struct Case {
        const char* name;
        const char* codec;
        qint64 av1Encoder;
        const char* encoder;
        double seconds;
    } cases[] = {{"VP9", "VP9", -1, "libvpx-vp9", 2.0},
                 {"SVT-AV1", "AV1", 1, "libsvtav1", 2.0},
                 // No longer than the default segment: cut in two.
                 {"VP9 of 1 s", "VP9", -1, "libvpx-vp9", 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!ffmpegHasEncoder(QLatin1String(c.encoder)) || !ffmpegHasEncoder(QStringLiteral("libvorbis"))) {
            ADD_FAILURE() << "this ffmpeg has no " << c.encoder << " or libvorbis";
            continue;
        }
        // As the DASH switch leaves the settings: no constant quality, a
        // 150-frame GOP.
        const BatchItemPtr dash = item(
            "WEBM", ".webm", c.codec,
            [&c](BatchItem& i, AdvancedObject& a) {
                i.EncodeAudioStreamsObjects[0]->codec = QStringLiteral("OGG");
                i.video()->CRF = -1;
                if (c.av1Encoder >= 0)
                    a.EncodeOption_AV1Encoder = c.av1Encoder;
                a.EncodeOption_CreateDash = true;
                a.EncodeOption_GOPSize = QStringLiteral("150");
                a.EncodeOption_KeyintMin = 150;
                a.EncodeOption_GOPAutoSet = false;
            },
            QStringLiteral("160x120"), c.seconds);
        ASSERT_TRUE(startAndWait(dash)) << m_host.messages.join('\n').toStdString();
        batchScheduler().start(dash);
        ASSERT_TRUE(runEventsUntil([&] { return !dash->Engine && !dash->IsConverting; }, 120000));
        EXPECT_TRUE(dash->IsConverted) << dash->EncodeTerminalOutput.right(1500).toStdString();
        QFile manifest(QDir(m_folder).filePath(QFileInfo(dash->sourcePath->path()).completeBaseName()
                                               + QStringLiteral("_manifest.mpd")));
        ASSERT_TRUE(manifest.open(QIODevice::ReadOnly)) << manifest.fileName().toStdString();
        const QString mpd = QString::fromUtf8(manifest.readAll());
        EXPECT_EQ(mpd.count(QStringLiteral("<Representation ")), 3) << mpd.toStdString();
        const QStringList files = dash->plan.dashOutputFiles;
        ASSERT_EQ(files.size(), 3);
        for (const QString& rendition : files.mid(0, 2))
            EXPECT_EQ(decodedFrames(rendition), qRound(25 * c.seconds)) << rendition.toStdString();
        BatchItems.clear();
    }
}

} // namespace
} // namespace kestrova::test
