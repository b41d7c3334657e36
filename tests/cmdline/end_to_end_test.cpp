#include "cmdline_fixture.h"
#include "records/audio_record.h"
#include "records/general_record.h"
#include "records/subtitle_record.h"
#include "records/video_record.h"
#include "subtitle_fixture.h"
#include "support/joined_and_disc_sources.h"
#include "support/recorded_media.h"
#include "support/test_support.h"

#include "batch/batch_list.h"
#include "batch/output_reservations.h"
#include "batch/record_copies.h"
#include "check/output_length.h"
#include "cmdline/codecs/audio_codec_options.h"
#include "cmdline/common/fake_cmdline_host.h"
#include "cmdline/encode_starter.h"
#include "engine/engine_host.h"
#include "engine/main_engine.h"
#include "media/import_driver.h"
#include "platform/desktop_services.h"
#include "platform/file_manager.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/output_choice.h"
#include "prefs/working_folders.h"
#include "support/start_support.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace kestrova::test {
namespace {

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetProgramState();
        resetCurrentChoiceToDefault();
        setCmdlineHost(nullptr);
    }
    void TearDown() override
    {
        setCmdlineHost(nullptr);
        runEventsUntil([] { return false; }, 20);
        resetProgramState();
    }

    // A test that reads the builders' messages installs it.
    FakeCmdlineHost cmdlineHost;

    // Generates a 1 s H.264 + AAC clip of that name and imports it with the
    // defaults; outputs go to "out" beside it. Null when that failed.
    BatchItemPtr importGeneratedClip(const QString& name)
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("out"));
        const QString source = m_dir.filePath(name);
        if (!makeTestClip(
                source, 1.0, true,
                {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-c:a"), QStringLiteral("aac")})) {
            ADD_FAILURE() << "could not generate " << source.toStdString();
            return nullptr;
        }
        return importFile(source);
    }

    // Imports `source` with the defaults; outputs go to "out" beside it.
    BatchItemPtr importFile(const QString& source)
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("out"));
        ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());
        workingFolders().OutputPath = makeFile(m_dir.filePath(QStringLiteral("out")));
        ImportFilesToBatch({makeFile(source)});
        if (!runEventsUntil([] { return !importIsRunning(); }, 60000)) {
            ADD_FAILURE() << "the import did not end";
            return nullptr;
        }
        if (BatchItems.count() != 1) {
            ADD_FAILURE() << "the import gave " << BatchItems.count() << " items";
            return nullptr;
        }
        return BatchItems.at(0);
    }

    // What the batch scheduler does with a queued item, then the job's end.
    bool runQueuedItem(const BatchItemPtr& item)
    {
        batchScheduler().start(item);
        return runEventsUntil([&] { return !item->Engine && !item->IsConverting; });
    }

    QTemporaryDir m_dir;
    FakeDesktopServices m_services;
};

// A generated H.264 + AAC clip imported with the defaults and the shipped
// "MOV Container [.mov]" preset: its whole line, and its run as a job.
TEST_F(EndToEndTest, ImportedClipEncodesWithTheDefaultPreset)
{
    SKIP_WITHOUT_FFMPEG();
    const BatchItemPtr item = importGeneratedClip(QStringLiteral("my clip.mov"));
    ASSERT_NE(item, nullptr);
    const QString source = m_dir.filePath(QStringLiteral("my clip.mov"));
    const QString output = m_dir.filePath(QStringLiteral("out/my clip.mov"));
    EXPECT_EQ(item->EncodePresetName, QStringLiteral("MOV Container [.mov]"));

    ASSERT_TRUE(startAndWait(BatchItems.at(0)));
    EXPECT_EQ(item->status, StatusQueued);
    const QString audioBitrate = GetSourceAudioStreamBitrate(*BatchItems.at(0), 0);
    ASSERT_GT(audioBitrate.toInt(), 0);
    EXPECT_EQ(
        item->plan.encodeLine,
        QStringLiteral(" -probesize 50M -analyzeduration 100M -i ") + platform::quoteArg(source)
            + QStringLiteral(" -map 0:0 -map 0:1 -c:a aac -ab ") + audioBitrate
            + QStringLiteral("k -strict -2 -c:v libx264 -crf:v 20 -vsync vfr -enc_time_base:v -1 -s 160x120"
                             " -aspect 160:120 -pix_fmt yuv420p -weightb:v 1 -8x8dct:v 1 -fast-pskip:v 1 -trellis:v 1"
                             " -qmin:v 1 -qmax:v 69 -sn"
                             " -y ")
            + platform::quoteArg(output));

    ASSERT_TRUE(runQueuedItem(item));
    EXPECT_EQ(item->status, StatusIdle);
    EXPECT_TRUE(item->IsConverted) << item->EncodeTerminalOutput.right(1500).toStdString();
    const QJsonObject description = probe(output);
    EXPECT_EQ(codecNames(description), (QStringList{"h264", "aac"}));
    EXPECT_NEAR(durationOf(description), durationOf(probe(source)), 0.1);
}

// A broadcast recording whose clock jumps by a minute inside the one
// recording: the encode closes the jump and keeps every picture and every
// second of sound, and the job ends whole.
TEST_F(EndToEndTest, ARecordingWhoseClockJumpsKeepsEveryPicture)
{
    SKIP_WITHOUT_FFMPEG();
    const QString source = m_dir.filePath(QStringLiteral("clock change.ts"));
    ASSERT_TRUE(makeClockJumpTs(source, 10.0, 5.0, 60.0));
    const BatchItemPtr item = importFile(source);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(startAndWait(item));
    EXPECT_TRUE(
        item->plan.encodeLine.contains(QStringLiteral(" -vf ") + engine::clockJumpsClosedFilter() + QLatin1Char(' ')))
        << item->plan.encodeLine.toStdString();
    ASSERT_TRUE(runQueuedItem(item));
    EXPECT_TRUE(item->IsConverted) << item->EncodeTerminalOutput.right(1500).toStdString();
    EXPECT_FALSE(item->failure.isSet()) << item->failure.reason().toStdString();
    ASSERT_TRUE(item->outputFile);
    const QString output = item->outputFile->path();
    QString frames;
    runTool(findTool(QStringLiteral("ffprobe")),
            {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries", "stream=nb_read_frames", "-of",
             "csv=p=0", output},
            &frames);
    EXPECT_EQ(frames.trimmed().toInt(), 250);
    EXPECT_NEAR(durationOf(probe(output)), 10.0, 0.1);
}

// A security camera's MP4 whose clock steps back a second where two
// recordings were joined: the import reads the step, the encode lays each
// picture on after the one before, and every one of the 320 is kept. The
// line that keeps the pictures' own times without it drops those stamped
// behind the ones before: its job is red, naming the count.
TEST_F(EndToEndTest, ACameraClipWhoseClockStepsBackKeepsEveryPicture)
{
    SKIP_WITHOUT_FFMPEG();
    const QString source = m_dir.filePath(QStringLiteral("camera.mp4"));
    ASSERT_TRUE(makeSteppingClockMp4(source));
    const BatchItemPtr item = importFile(source);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->sourceTimesStepBack);
    ASSERT_TRUE(startAndWait(item));
    EXPECT_TRUE(
        item->plan.encodeLine.contains(QStringLiteral(" -vf ") + engine::clockJumpsClosedFilter() + QLatin1Char(' ')))
        << item->plan.encodeLine.toStdString();
    ASSERT_TRUE(runQueuedItem(item));
    EXPECT_TRUE(item->IsConverted) << item->EncodeTerminalOutput.right(1500).toStdString();
    EXPECT_FALSE(item->failure.isSet()) << item->failure.reason().toStdString();
    ASSERT_TRUE(item->outputFile);
    QString frames;
    runTool(findTool(QStringLiteral("ffprobe")),
            {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries", "stream=nb_read_frames", "-of",
             "csv=p=0", item->outputFile->path()},
            &frames);
    EXPECT_EQ(frames.trimmed().toInt(), kSteppingClockPictures);

    item->sourceTimesStepBack = false;
    item->outputFile.reset();
    ASSERT_TRUE(startAndWait(item));
    ASSERT_FALSE(item->plan.encodeLine.contains(engine::clockJumpsClosedFilter()));
    ASSERT_TRUE(runQueuedItem(item));
    EXPECT_TRUE(item->failure.isSet());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^The picture written as H264 holds \\d+ of 320 pictures in "))
                    .match(item->failure.reason())
                    .hasMatch())
        << item->failure.reason().toStdString();
}

// A film of two sounds (a mono one and a 5.1 one, numbered after its
// subtitle) and a SubRip subtitle, each record taking its own stream: the
// line maps each stream by its number in the file and gives the 5.1 sound
// its own layout, whether the item holds the facts its import read or, read
// back from a saved batch, only its stored listing. Both lines are the
// same, and ffmpeg writes every stream the line maps.
TEST_F(EndToEndTest, AnItemReadBackWithoutItsFactsWritesTheImportedLine)
{
    SKIP_WITHOUT_FFMPEG();
    const QString source = m_dir.filePath(QStringLiteral("two sounds.mkv"));
    const QString captions = m_dir.filePath(QStringLiteral("captions.srt"));
    ASSERT_TRUE(writeBytes(captions, kSrtText));
    const QStringList make = QStringLiteral("-v error -y -f lavfi -i testsrc=size=160x120:rate=25:duration=1"
                                            " -f lavfi -i sine=frequency=300:duration=1:sample_rate=48000"
                                            " -f lavfi -i sine=frequency=500:duration=1:sample_rate=44100 -i")
                                 .split(QLatin1Char(' '))
        + QStringList{captions}
        + QStringLiteral("-filter_complex [2]aformat=channel_layouts=5.1(side)[six]"
                         " -map 0 -map 3 -map 1 -map [six] -c:v libx264 -c:a aac -c:s srt")
              .split(QLatin1Char(' '))
        + QStringList{source};
    ASSERT_EQ(runTool(ffmpegPath(), make), 0);
    const BatchItemPtr item = importFile(source);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->source);
    ASSERT_EQ(item->EncodeAudioStreamsObjects.size(), 1U);
    const auto second = CopyAudioObject(item->EncodeAudioStreamsObjects.front());
    second->streamID = 1;
    item->EncodeAudioStreamsObjects.push_back(second);
    auto subtitle = std::make_shared<SubtitleObject>();
    subtitle->Type = QStringLiteral("soft");
    subtitle->StreamCopy = 1;
    item->EncodeSubtitleObjects.push_back(subtitle);

    ASSERT_TRUE(startAndWait(item));
    const QString imported = item->plan.encodeLine;
    EXPECT_TRUE(imported.contains(QStringLiteral(" -map 0:0 -map 0:2 -map 0:3 -map 0:1 "))) << imported.toStdString();
    EXPECT_TRUE(imported.contains(QStringLiteral(" -c:a:0 aac -disposition:a:0 default -c:a:1 aac -ac:a:1 6"
                                                 " -ch_layout:a:1 5.1 ")))
        << imported.toStdString();

    // Read back: the records and the listing, no facts, and no output
    // reserved yet.
    batchScheduler().reset();
    releaseOutputReservations(*item);
    item->status = StatusIdle;
    item->source.reset();
    ASSERT_TRUE(startAndWait(item));
    // The same line up to its output, whose name the first start may have
    // taken already (its job started beside the wait).
    const auto beforeOutput = [](const QString& line) { return line.left(line.lastIndexOf(QLatin1String(" -y "))); };
    EXPECT_EQ(beforeOutput(item->plan.encodeLine), beforeOutput(imported));

    ASSERT_TRUE(runQueuedItem(item));
    EXPECT_TRUE(item->IsConverted) << item->EncodeTerminalOutput.right(1500).toStdString();
    ASSERT_TRUE(item->outputFile);
    const QJsonObject written = probe(item->outputFile->path());
    EXPECT_EQ(codecNames(written), (QStringList{"h264", "aac", "aac", "mov_text"}));
    const QJsonArray streams = written.value(QStringLiteral("streams")).toArray();
    ASSERT_EQ(streams.size(), 4);
    EXPECT_EQ(streams.at(1).toObject().value(QStringLiteral("channels")).toInt(), 1);
    EXPECT_EQ(streams.at(2).toObject().value(QStringLiteral("channels")).toInt(), 6);
}

// The same preset with H.265 chosen: its neutral advanced values must not
// make libx265 refuse the line.
TEST_F(EndToEndTest, ImportedClipEncodesWithThePresetSwitchedToH265)
{
    SKIP_WITHOUT_FFMPEG();
    const BatchItemPtr item = importGeneratedClip(QStringLiteral("clip.mov"));
    ASSERT_NE(item, nullptr);
    const QString output = m_dir.filePath(QStringLiteral("out/clip.mov"));
    ASSERT_NE(item->video(), nullptr);
    item->video()->codec = QStringLiteral("H265");

    ASSERT_TRUE(startAndWait(BatchItems.at(0)));
    EXPECT_TRUE(item->plan.encodeLine.contains(QStringLiteral("-c:v libx265"))) << item->plan.encodeLine.toStdString();
    ASSERT_TRUE(runQueuedItem(item));
    EXPECT_TRUE(item->IsConverted) << item->EncodeTerminalOutput.right(1500).toStdString();
    EXPECT_EQ(codecNames(probe(output)), (QStringList{"hevc", "aac"}));
}

// Free texts that go to ffmpeg as one option's value (from a shared preset,
// say) are checked for their form at Start: a text of another form is a
// clear refusal naming the option, and ffmpeg never runs; texts of their
// form go through to a good output.
TEST_F(EndToEndTest, OptionValuesOfAnotherFormAreRefusedAtStart)
{
    SKIP_WITHOUT_FFMPEG();
    const BatchItemPtr item = importGeneratedClip(QStringLiteral("clip.mov"));
    ASSERT_NE(item, nullptr);
    FakeCmdlineHost& host = cmdlineHost;
    setCmdlineHost(&host);
    const std::shared_ptr<GeneralObject> general = item->general();
    const std::shared_ptr<AdvancedObject> advanced = item->advanced();
    ASSERT_TRUE(general && advanced);
    const GeneralObject generalBefore = *general;
    const AdvancedObject advancedBefore = *advanced;
    struct Case {
        const char* option;
        std::function<void()> setUp;
    } cases[] = {
        {"-itsscale", [&] { advanced->EncodeOption_InputTSScale = QStringLiteral("2 -y /tmp/x"); }},
        {"-itsscale", [&] { advanced->EncodeOption_InputTSScale = QStringLiteral("-1"); }},
        {"-video_track_timescale", [&] { advanced->EncodeOption_VideoTrackTimescale = QStringLiteral("9 -y"); }},
        {"-tag:v", [&] { general->EncodeOption_FOURCC = QStringLiteral("hev1 -y"); }},
        {"-brand", [&] { general->EncodeOption_Brand = QString(qsizetype(1024) * 1024, QLatin1Char('b')); }},
        {"-target", [&] { general->EncodeOption_TargetType = QStringLiteral("PAL-DVD -y"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        *general = generalBefore;
        *advanced = advancedBefore;
        host.messages.clear();
        c.setUp();
        EXPECT_FALSE(startAndWait(BatchItems.at(0)));
        EXPECT_NE(item->status, StatusQueued);
        ASSERT_EQ(host.messages.size(), 1);
        EXPECT_TRUE(host.messages[0].contains(QLatin1String("The option ") + QLatin1String(c.option)))
            << host.messages[0].toStdString();
    }

    // The names the refused starts reserved go beside the window.
    ASSERT_TRUE(runEventsUntil(nothingLeftForTheNextStart));
    *general = generalBefore;
    *advanced = advancedBefore;
    host.messages.clear();
    advanced->EncodeOption_InputTSScale = QStringLiteral("1");
    advanced->EncodeOption_VideoTrackTimescale = QStringLiteral("90000");
    general->EncodeOption_FOURCC = QStringLiteral("avc1");
    general->EncodeOption_Brand = QStringLiteral("qt  ");
    ASSERT_TRUE(startAndWait(BatchItems.at(0))) << host.messages.join(QLatin1Char('|')).toStdString();
    for (const char* piece : {"-itsscale 1", "-video_track_timescale 90000", "-tag:v avc1", "-brand \"qt  \""})
        EXPECT_TRUE(item->plan.encodeLine.contains(QLatin1String(piece))) << piece;
    ASSERT_TRUE(runQueuedItem(item));
    EXPECT_TRUE(item->IsConverted) << item->EncodeTerminalOutput.right(1500).toStdString();
    EXPECT_EQ(codecNames(probe(m_dir.filePath(QStringLiteral("out/clip.mov")))), (QStringList{"h264", "aac"}));
}

// A built-in preset whose encoder this ffmpeg lacks (the AVS presets
// without libxavs, restored from the settings file) is refused at Start with
// the preset menu's reason, and not sent to ffmpeg.
TEST_F(EndToEndTest, APresetWhoseEncoderIsMissingIsRefusedAtStart)
{
    SKIP_WITHOUT_FFMPEG();
    const BatchItemPtr item = importGeneratedClip(QStringLiteral("clip.mov"));
    ASSERT_NE(item, nullptr);
    FakeCmdlineHost& host = cmdlineHost;
    setCmdlineHost(&host);
    item->EncodePresetName = QStringLiteral("AVS Container [.cavs]");
    item->video()->codec = QStringLiteral("AVS");
    ffmpegCapabilities().FFmpegHasLibxavs = false;
    EXPECT_FALSE(startAndWait(BatchItems.at(0)));
    EXPECT_NE(item->status, StatusQueued);
    EXPECT_TRUE(item->plan.encodeLine.isEmpty()) << item->plan.encodeLine.toStdString();
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_TRUE(host.messages[0].contains(QStringLiteral("libxavs"))) << host.messages[0].toStdString();
    EXPECT_TRUE(host.messages[0].contains(QStringLiteral("AVS Container [.cavs]")));
}

} // namespace
} // namespace kestrova::test
