// The check decodes what a job wrote: an output whose header states its
// whole length is red where its streams decode to less, with the stream
// named, the output kept and the source in place. Real jobs over a small
// Matroska recording (its sound timed in thousandths of a second), each
// line as a user's edited line would run it (no plan tells its lengths:
// each stream is held to what its encode wrote), or held to the whole
// source by its plan.

#include "engine_fixture.h"

#include "batch/batch_list.h"
#include "check/output_decode.h"
#include "check/output_expectation.h"
#include "check/picture_ends.h"
#include "engine/output_decoders.h"
#include "platform/command_text.h"
#include "platform/native_names.h"
#include "prefs/ffmpeg_capabilities.h"
#include "support/recorded_truths.h"
#include "support/test_clip.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <functional>

#include <csignal>

#include <unistd.h>

using namespace kestrova;
using namespace kestrova::test;
using platform::quoteArg;

namespace {

class OutputDecode : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        const QString ffmpeg = findTool(QStringLiteral("ffmpeg"));
        if (ffmpeg.isEmpty())
            GTEST_SKIP() << "ffmpeg not found";
        ASSERT_TRUE(dir.isValid());
        ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpeg);
    }

    BatchItemPtr encodeItem(const QString& line, const QString& source, const QString& output,
                            const QString& duration = QStringLiteral("00:00:03.00"))
    {
        auto item = makeJobItem(line, duration);
        item->sourcePath = makeFile(source);
        item->outputFile = makeFile(output);
        item->destinationPath = makeFile(QFileInfo(output).absolutePath());
        return item;
    }

    // A Matroska recording of H.264 and Vorbis, as a screen recorder makes it.
    QString makeRecording(const QString& name, double seconds, const QStringList& extra = {})
    {
        const QString source = dir.filePath(name);
        EXPECT_TRUE(makeTestClip(
            source,
            TestClip{.seconds = seconds,
                     .videoCodec = QStringLiteral("libx264"),
                     .audioCodec = QStringLiteral("libvorbis"),
                     .extraArgs = QStringList{QStringLiteral("-preset"), QStringLiteral("ultrafast")} + extra}));
        return source;
    }

    QTemporaryDir dir;
};

TEST_F(OutputDecode, AnOutputIsWholeOnlyWhereEachStreamDecodesToItsLength)
{
    const QString source = makeRecording(QStringLiteral("recording.mkv"), 3);
    struct Case {
        const char* name;
        const char* output;
        QString options; // between the source and the output
        bool trash;      // "Send Source File to the Trash"
        bool whole;
        QString reason; // a red row's, as a pattern
        QString note;   // the closing note of the decode, as a pattern
        // The output was decoded to its end: a whole one lets its source go.
        bool decoded = true;
    };
    const QString webm = QStringLiteral("-c:v libvpx -deadline realtime -cpu-used 8 -b:v 200k -c:a libopus");
    // Every Opus packet marked to discard 940 of its 960 samples: the file
    // states 3 s and plays a few hundredths of a second.
    const QString lostSound = QStringLiteral(
        "^The sound decodes to 0\\.\\d s of the 3\\.0 s ffmpeg wrote of it in discarded(, kept)?\\.webm; the output "
        "is kept$");
    const std::vector<Case> cases{
        {"sound timed as its source", "discarded.webm", webm + QStringLiteral(" -enc_time_base -1"), true, false,
         lostSound, QStringLiteral("Decoded discarded\\.webm: video 75 frames; audio 0\\.\\d\\d s, 1 channel\\.")},
        {"the same without the trash", "discarded, kept.webm", webm + QStringLiteral(" -enc_time_base -1"), false,
         false, lostSound, QStringLiteral("Decoded discarded, kept\\.webm: video 75 frames; audio 0\\.\\d\\d s")},
        {"picture timed as its source",
         "whole.webm",
         webm + QStringLiteral(" -enc_time_base:v -1"),
         true,
         true,
         {},
         QStringLiteral("Decoded whole\\.webm: video 75 frames; audio 3\\.0\\d s, 1 channel\\.")},
        {"a copy",
         "copy.mkv",
         QStringLiteral("-c copy"),
         false,
         true,
         {},
         QStringLiteral("Decoded copy\\.mkv: video 75 frames; audio 3\\.0\\d s")},
        // A moving WebP picture, which FFmpeg's own reader hands over as
        // one packet its decoder cannot read: each of its frames decoded.
        {"a moving WebP picture",
         "moving.webp",
         QStringLiteral("-an -c:v libwebp -loop 0"),
         true,
         true,
         {},
         QStringLiteral("Decoded moving\\.webp: video 75 frames\\.")},
        // Every third picture packet dropped after the encoder: the file's
        // time line still runs to its end.
        {"picture packets dropped", "dropped.mp4",
         QStringLiteral("-c:v libx264 -preset ultrafast -bsf:v noise=dropamount=3 -c:a aac"), true, false,
         QStringLiteral("^The picture decodes to \\d\\.\\d s of the 3\\.0 s ffmpeg wrote of it in dropped\\.mp4"),
         QStringLiteral("Decoded dropped\\.mp4: video \\d+ frames")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prefs().PrefSendtoTrash = c.trash;
        host.trashed.clear();
        const QString out = dir.filePath(QLatin1String(c.output));
        const QString line = QStringLiteral(" -i ") + quoteArg(source) + QLatin1Char(' ') + c.options
            + QStringLiteral(" -y ") + quoteArg(out);
        const BatchItemPtr item = encodeItem(line, source, out);
        BatchItems.append(item);
        schedule(item);
        ASSERT_TRUE(runUntil([&] { return ended(item); }, 120000));
        // The terminal's last text: the decode's note closes it.
        const QString shown = host.terminalTexts[item.get()];
        const std::string terminal = shown.right(1500).toStdString();
        EXPECT_TRUE(QRegularExpression(c.note).match(shown).hasMatch()) << terminal;
        // The log says what the check held the line to.
        EXPECT_TRUE(shown.contains(engine::editedLineNote())) << terminal;
        EXPECT_EQ(item->IsConverted, c.whole) << terminal;
        EXPECT_TRUE(QFileInfo(out).size() > 0) << "the output stays";
        EXPECT_TRUE(QFileInfo::exists(source));
        if (c.whole) {
            EXPECT_FALSE(item->failure.isSet()) << item->failure.reason().toStdString();
            EXPECT_EQ(host.trashed, c.trash && c.decoded ? std::vector<QString>{source} : std::vector<QString>{});
        } else {
            ASSERT_TRUE(item->failure.isSet());
            EXPECT_TRUE(QRegularExpression(c.reason).match(item->failure.reason()).hasMatch())
                << item->failure.reason().toStdString();
            EXPECT_TRUE(host.trashed.empty()) << "a source whose output is not whole stays";
        }
    }
    EXPECT_EQ(batchScheduler().runningJobs(), 0);
}

// A long output judged while the batch's other lanes are free: its picture
// is decoded in spans on those lanes, and the verdict holds it to the
// item's length as one read does, in every container kind a user writes;
// a picture short of it stays red, its source in place. Real jobs through
// the scheduler, four lanes, the trash on.
TEST_F(OutputDecode, ALongPictureJudgedOnTheFreeLanesIsHeldToItsLength)
{
    const QString source = makeRecording(QStringLiteral("long.mkv"), 20, {QStringLiteral("-g"), QStringLiteral("50")});
    prefs().PrefSendtoTrash = true;
    prefs().PrefMaxBatchThreads = 3; // four lanes, three of them free
    struct Case {
        const char* output;
        QString options;
        bool whole;
        QString note; // the decode's closing note of the picture, as a pattern
    };
    const QString gop = QStringLiteral(" -g 50");
    const std::vector<Case> cases{
        {"whole.mkv", QStringLiteral("-c:v libx264 -preset ultrafast -c:a libopus") + gop, true,
         QStringLiteral("Decoded whole\\.mkv: [^\\n]*video 500 frames")},
        {"whole.flv", QStringLiteral("-c:v flv1 -c:a libmp3lame -ar 44100") + gop, true,
         QStringLiteral("Decoded whole\\.flv: [^\\n]*video 500 frames")},
        {"whole.asf", QStringLiteral("-c:v wmv2 -c:a wmav2") + gop, true,
         QStringLiteral("Decoded whole\\.asf: [^\\n]*video 500 frames")},
        {"whole.ogv", QStringLiteral("-c:v libtheora -c:a libvorbis") + gop, true,
         QStringLiteral("Decoded whole\\.ogv: [^\\n]*video 500 frames")},
        {"whole.ts", QStringLiteral("-c:v mpeg2video -bf 2 -c:a mp2") + gop, true,
         QStringLiteral("Decoded whole\\.ts: [^\\n]*video 500 frames")},
        // Every third picture packet dropped after the encoder.
        {"dropped.mp4", QStringLiteral("-c:v libx264 -preset ultrafast -bsf:v noise=dropamount=3 -c:a aac") + gop,
         false, QStringLiteral("Decoded dropped\\.mp4: video \\d+ frames")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        host.trashed.clear();
        const QString out = dir.filePath(QLatin1String(c.output));
        const QString line = QStringLiteral(" -i ") + quoteArg(source) + QLatin1Char(' ') + c.options
            + QStringLiteral(" -y ") + quoteArg(out);
        const BatchItemPtr item = encodeItem(line, source, out, QStringLiteral("00:00:20.00"));
        // Its plan holds it to the whole source.
        item->plan.planned.spanTold = true;
        BatchItems.append(item);
        schedule(item);
        ASSERT_TRUE(runUntil([&] { return ended(item); }, 180000));
        const QString shown = host.terminalTexts[item.get()];
        EXPECT_TRUE(QRegularExpression(c.note).match(shown).hasMatch()) << shown.right(1500).toStdString();
        EXPECT_EQ(item->IsConverted, c.whole) << item->failure.reason().toStdString();
        if (c.whole) {
            // The sound too, in whichever order the muxer lays the streams.
            EXPECT_TRUE(QRegularExpression(QStringLiteral("Decoded %1:[^\\n]*audio (19\\.9|20\\.0)\\d s")
                                               .arg(QRegularExpression::escape(QLatin1String(c.output))))
                            .match(shown)
                            .hasMatch())
                << shown.right(600).toStdString();
            EXPECT_EQ(host.trashed, std::vector<QString>{source});
        } else {
            ASSERT_TRUE(item->failure.isSet());
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^Video \\d+\\.\\d s of 20\\.0 s"))
                            .match(item->failure.reason())
                            .hasMatch())
                << item->failure.reason().toStdString();
            EXPECT_TRUE(host.trashed.empty()) << "a source whose output is not whole stays";
        }
    }
    EXPECT_EQ(batchScheduler().runningJobs(), 0);
}

// A moving WebP picture is read frame by frame, each frame decoded; one cut
// off part way holds the frames before the cut, and its read does not
// reach its end.
TEST_F(OutputDecode, AMovingWebPIsDecodedFrameByFrameToWhereItsFileBreaksOff)
{
    const QString whole = dir.filePath(QStringLiteral("moving.webp"));
    ASSERT_EQ(runTool(findTool(QStringLiteral("ffmpeg")),
                      QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")}
                          << testPictureInput(QStringLiteral("160x120"), 25, 3)
                          << QStringList{QStringLiteral("-c:v"), QStringLiteral("libwebp"), QStringLiteral("-loop"),
                                         QStringLiteral("0"), whole}),
              0);
    QFile in(whole);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    const QString cut = dir.filePath(QStringLiteral("cut.webp"));
    QFile out(cut);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes.left(bytes.size() / 3));
    out.close();
    engine::OutputDecoders& decoders = engine::outputDecoders();
    const auto decode = [&](const QString& file) {
        std::optional<engine::DecodeOutcome> got;
        decoders.decode(file, true, 60000, [&](const engine::DecodeOutcome& outcome) { got = outcome; });
        EXPECT_TRUE(runUntil([&] { return got.has_value(); }, 60000));
        return got.value_or(engine::DecodeOutcome{});
    };
    const engine::DecodeOutcome read = decode(whole);
    ASSERT_TRUE(read.decoded) << read.failure.toStdString();
    ASSERT_EQ(read.decoded->streams.size(), 1u);
    const engine::DecodedStream& picture = read.decoded->streams.front();
    EXPECT_EQ(picture.codec, QStringLiteral("webp"));
    EXPECT_EQ(picture.frames, std::optional<qint64>(75));
    EXPECT_EQ(picture.decodeErrors(), 0);
    EXPECT_NEAR(picture.endSeconds.value_or(0), 3.0, 0.05);
    EXPECT_TRUE(read.decoded->reachedEnd);
    EXPECT_TRUE(read.decoded->decodedToItsEnd());

    const engine::DecodeOutcome broken = decode(cut);
    ASSERT_TRUE(broken.decoded) << broken.failure.toStdString();
    ASSERT_EQ(broken.decoded->streams.size(), 1u);
    EXPECT_LT(broken.decoded->streams.front().frames.value_or(0), 75);
    EXPECT_FALSE(broken.decoded->reachedEnd);
    EXPECT_GT(broken.decoded->readErrors, 0);
}

// A picture's decode takes the lanes no job holds or waits for and no other
// decode uses, or a lane's share of the processors up to four threads,
// while jobs wait; once none waits, its share of
// the processors beside the jobs still running and the other decodes. On
// one thread or on all of them, each kind of file decodes to the same frames, span
// and errors (pictures reordered, a program stream's unstamped packets, a
// cut transport stream).
TEST_F(OutputDecode, APictureDecodesOnTheLanesLeftFreeToWhatItDecodesToOnOne)
{
    prefs().PrefMaxBatchThreads = 3; // four lanes
    engine::OutputDecoders& decoders = engine::outputDecoders();
    BatchScheduler& scheduler = batchScheduler();
    struct Lanes {
        engine::OutputDecoders::Load load;
        int threads;
    };
    const Lanes lanes[] = {
        // Jobs waiting: a lane's share of the processors, at most four
        // threads, or the free lanes.
        {{4, 0, 4, 0, 16}, 4},
        {{4, 1, 1, 0, 16}, 4},
        {{4, 0, 2, 1, 16}, 3},
        {{4, 3, 1, 0, 16}, 4},
        {{4, 3, 1, 0, 4}, 1},
        {{4, 1, 1, 0, 4}, 2},
        {{1, 1, 3, 0, 15}, 4},
        {{8, 0, 1, 0, 64}, 7},
        // None waiting: the free lanes, or the share of the processors.
        {{4, 0, 0, 0, 16}, 16},
        {{4, 3, 0, 0, 16}, 4},
        {{4, 2, 0, 1, 16}, 4},
        {{4, 0, 0, 3, 16}, 4},
        {{4, 3, 0, 0, 2}, 1},
        {{4, 1, 0, 0, 2}, 3},
        {{4, 0, 0, 0, 200}, 64},
    };
    for (const Lanes& l : lanes) {
        EXPECT_EQ(engine::OutputDecoders::threadsFor(l.load), l.threads)
            << l.load.running << " running, " << l.load.waiting << " waiting, " << l.load.busy << " decoding, "
            << l.load.processors << " processors";
    }
    scheduler.setRunningJobsForTesting(3);
    EXPECT_EQ(decoders.pictureThreads(), std::max(1, QThread::idealThreadCount() / 4));

    const QString x264 = QStringLiteral("libx264");
    struct Kind {
        const char* file;
        QString videoCodec;
        QStringList extra;
        int cutTo; // percent of the file kept; 100: whole
    };
    const std::vector<Kind> kinds{
        {"b.mkv",
         x264,
         {QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-bf"), QStringLiteral("3")},
         100},
        {"ps.mpg", QStringLiteral("mpeg2video"), {QStringLiteral("-bf"), QStringLiteral("2")}, 100},
        {"cut.ts",
         x264,
         {QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-bf"), QStringLiteral("2")},
         55},
        {"clip.webm", QStringLiteral("libvpx-vp9"), {QStringLiteral("-deadline"), QStringLiteral("realtime")}, 100},
    };
    const auto decode = [&](const QString& file, qint64 running) {
        scheduler.setRunningJobsForTesting(running);
        std::optional<engine::DecodeOutcome> got;
        decoders.decode(file, true, 60000, [&](const engine::DecodeOutcome& outcome) { got = outcome; });
        EXPECT_TRUE(runUntil([&] { return got.has_value(); }, 60000));
        return got.value_or(engine::DecodeOutcome{});
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.file);
        const QString path = dir.filePath(QString::fromLatin1(k.file));
        ASSERT_TRUE(makeTestClip(
            path,
            TestClip{
                .seconds = 4, .size = QStringLiteral("320x240"), .videoCodec = k.videoCodec, .extraArgs = k.extra}));
        if (k.cutTo < 100) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.resize(file.size() * k.cutTo / 100));
        }
        // As many jobs running as there are processors: one thread.
        const engine::DecodeOutcome one = decode(path, QThread::idealThreadCount());
        const engine::DecodeOutcome four = decode(path, 0);
        ASSERT_TRUE(one.decoded && four.decoded) << one.failure.toStdString() << four.failure.toStdString();
        ASSERT_EQ(one.decoded->streams.size(), 2u);
        ASSERT_EQ(four.decoded->streams.size(), 2u);
        EXPECT_EQ(one.decoded->reachedEnd, four.decoded->reachedEnd);
        EXPECT_EQ(one.decoded->readErrors, four.decoded->readErrors);
        for (size_t i = 0; i < 2; ++i) {
            const engine::DecodedStream& a = one.decoded->streams[i];
            const engine::DecodedStream& b = four.decoded->streams[i];
            EXPECT_EQ(a.frames, b.frames) << i;
            EXPECT_EQ(a.samples, b.samples) << i;
            EXPECT_EQ(a.decodeErrors(), b.decodeErrors()) << i;
            EXPECT_EQ(a.firstSeconds, b.firstSeconds) << i;
            EXPECT_EQ(a.endSeconds, b.endSeconds) << i;
            EXPECT_EQ(a.width, b.width) << i;
        }
        const engine::DecodedStream& picture = one.decoded->streams[0].kind == engine::StreamKind::Video
            ? one.decoded->streams[0]
            : one.decoded->streams[1];
        if (k.cutTo == 100)
            EXPECT_EQ(picture.frames, std::optional<qint64>(100));
        else
            EXPECT_GT(picture.frames.value_or(0), 10);
    }
    scheduler.setRunningJobsForTesting(0);
}

// The check's decoder beside the batch: one that crashes on a file (killed
// in the middle of it), hangs on it past its time bound, or answers what
// cannot be read makes that job red with the reason, its output kept and
// its source in place; it is started again, and the next job is judged as
// before. Real jobs through the scheduler, one lane, the trash on.
TEST_F(OutputDecode, ADecoderThatStopsOnAFileFailsThatJobAndTheNextIsJudgedAsBefore)
{
    const QString source = dir.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(makeTestClip(source,
                             TestClip{.seconds = 2,
                                      .videoCodec = QStringLiteral("libx264"),
                                      .audioCodec = QStringLiteral("aac"),
                                      .extraArgs = {QStringLiteral("-preset"), QStringLiteral("ultrafast")}}));
    prefs().PrefSendtoTrash = true;
    prefs().PrefMaxBatchThreads = 0; // one job at once: one decoder
    engine::OutputDecoders& decoders = engine::outputDecoders();
    const auto decoderProcesses = [] {
        std::vector<qint64> found;
        for (const ProcessInfo& p : runningProcesses()) {
            if (p.parent == qint64(::getpid()) && p.name == QLatin1String("kestrova-decode"))
                found.push_back(p.pid);
        }
        return found;
    };
    int number = 0;
    const auto runJob = [&](const std::function<void()>& whileChecked) {
        const QString out = dir.filePath(QStringLiteral("out%1.mp4").arg(++number));
        const QString line = QStringLiteral(" -i ") + quoteArg(source)
            + QStringLiteral(" -c:v libx264 -preset ultrafast -c:a aac -y ") + quoteArg(out);
        const BatchItemPtr item = encodeItem(line, source, out);
        BatchItems.append(item);
        host.trashed.clear();
        schedule(item);
        if (whileChecked)
            whileChecked();
        EXPECT_TRUE(runUntil([&] { return ended(item); }, 120000));
        EXPECT_TRUE(QFileInfo(out).size() > 0) << "the output stays";
        return item;
    };
    const auto judgedAsBefore = [&] {
        const BatchItemPtr item = runJob({});
        EXPECT_TRUE(item->IsConverted) << host.terminalTexts[item.get()].right(800).toStdString();
        EXPECT_FALSE(item->failure.isSet()) << item->failure.reason().toStdString();
        EXPECT_TRUE(host.terminalTexts[item.get()].contains(
            QStringLiteral("Decoded out%1.mp4: video 50 frames; audio 2.0").arg(number)));
        EXPECT_EQ(host.trashed, std::vector<QString>{source});
    };
    // The one decoder, kept from the job before.
    const auto decoderProcess = [&]() -> qint64 {
        const std::vector<qint64> pids = decoderProcesses();
        EXPECT_EQ(pids.size(), 1u);
        return pids.empty() ? 0 : pids.front();
    };
    struct Case {
        const char* name;
        // The decoder is stopped (SIGSTOP) before the job: the job's file
        // waits in it; with `killed`, it is then killed holding the file.
        bool stopped;
        bool killed;
        QString program; // another decoding program
        QString failure;
    };
    const std::vector<Case> cases{
        {"killed in the middle of the file", true, true, {}, QStringLiteral("it crashed")},
        {"hung past its time bound", true, false, {}, QStringLiteral("it gave no answer within 3 s")},
        {"answering nonsense", false, false, findTool(QStringLiteral("yes")),
         QStringLiteral("it answered what could not be read")},
    };
    judgedAsBefore();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.program.isEmpty()) {
            decoders.reset();
            decoders.setProgramForTesting(c.program);
        }
        decoders.setLongestBoundForTesting(3000);
        const qint64 pid = c.stopped ? decoderProcess() : 0;
        if (pid > 0)
            ::kill(pid_t(pid), SIGSTOP);
        const BatchItemPtr item = runJob([&] {
            if (c.killed && pid > 0) {
                ASSERT_TRUE(runUntil([&] { return decoders.busy() == 1; }, 120000));
                ::kill(pid_t(pid), SIGKILL);
            }
        });
        decoders.setProgramForTesting({});
        decoders.setLongestBoundForTesting(0);
        EXPECT_FALSE(item->IsConverted);
        ASSERT_TRUE(item->failure.isSet());
        EXPECT_EQ(item->failure.reason(),
                  QStringLiteral("The check's decoder stopped on out%1.mp4: %2").arg(number).arg(c.failure));
        EXPECT_TRUE(host.terminalTexts[item.get()].contains(QStringLiteral("The output is kept: ")));
        EXPECT_TRUE(host.trashed.empty()) << "the source stays";
        EXPECT_TRUE(QFileInfo::exists(source));
        // The decoder that failed is gone.
        EXPECT_TRUE(runUntil([&] { return decoderProcesses().empty(); }, 10000));
        judgedAsBefore();
    }
    EXPECT_EQ(decoders.mostAtOnce(), 1);
    EXPECT_EQ(batchScheduler().runningJobs(), 0);
}

// The output's decode (which takes the fingerprints of its ends on its way)
// and the fingerprints of its source's pictures are read at once; a stop
// while both are read (their decoders frozen) ends the job at once,
// unjudged, its source in place and the decoders ended.
TEST_F(OutputDecode, AStopWhileTheCheckReadsTheOutputAndItsEndsEndsTheJob)
{
    const QString source = makeRecording(QStringLiteral("ends.mkv"), 20, {QStringLiteral("-g"), QStringLiteral("50")});
    prefs().PrefSendtoTrash = true;
    prefs().PrefMaxBatchThreads = 3; // four lanes
    const QString out = dir.filePath(QStringLiteral("ends out.mkv"));
    const BatchItemPtr item =
        encodeItem(QStringLiteral(" -i ") + quoteArg(source) + QStringLiteral(" -c copy -y ") + quoteArg(out), source,
                   out, QStringLiteral("00:00:20.00"));
    // A picture whose ends the plan names: the source's first and last.
    PlannedStream picture;
    picture.codec = QStringLiteral("h264");
    picture.writtenAs = QStringLiteral("PassThru of H264");
    picture.copied = true;
    picture.sourceStream = 0;
    picture.pictures = PlannedStream::Pictures::FromSource;
    picture.sourceRate = 25;
    picture.endsNamed = true;
    picture.firstFromSource = 0.0;
    item->plan.planned.file = out;
    item->plan.planned.container = QStringLiteral("MATROSKA");
    item->plan.planned.streams = {picture};
    BatchItems.append(item);
    engine::OutputDecoders& decoders = engine::outputDecoders();
    const auto decoderProcesses = [] {
        std::vector<qint64> found;
        for (const ProcessInfo& p : runningProcesses()) {
            if (p.parent == qint64(::getpid()) && p.name == QLatin1String("kestrova-decode"))
                found.push_back(p.pid);
        }
        return found;
    };
    const std::shared_ptr<MainEngine> engine = schedule(item);
    // The output's decode, its ends' fingerprints taken by it, beside the
    // source's fingerprints.
    ASSERT_TRUE(runUntil([&] { return decoders.busy() == 2 || ended(item); }, 120000));
    ASSERT_EQ(decoders.busy(), 2) << "the decode and the source's fingerprints at once";
    for (const qint64 pid : decoderProcesses())
        ::kill(pid_t(pid), SIGSTOP);
    engine->requestStop();
    EXPECT_TRUE(runUntil([&] { return ended(item); }, 60000));
    EXPECT_FALSE(item->IsConverted);
    EXPECT_TRUE(host.trashed.empty()) << "the source stays";
    EXPECT_TRUE(QFileInfo::exists(source));
    EXPECT_EQ(decoders.busy(), 0);
    EXPECT_TRUE(runUntil([&] { return decoderProcesses().empty(); }, 10000));
}

// Which pictures an output holds is judged whatever the Trash setting: a
// line that writes another span than the plan names (a seek that landed
// two seconds on) is red with the picture it lacks, trash on or off, and
// the right span green both ways. The source's clock starts at 0.54 s, as
// a DVD recorder's does: its pictures are found by their own times.
TEST_F(OutputDecode, AFileOfAnotherSpanIsRedWhateverTheTrashSetting)
{
    const QString source = dir.filePath(QStringLiteral("recorder.vob"));
    ASSERT_TRUE(makeRecorderVob(source, 6.0));
    // The second and third seconds on the source's time line, at 25 fps.
    PlannedStream picture;
    picture.codec = QStringLiteral("h264");
    picture.writtenAs = QStringLiteral("H264");
    picture.sourceStream = 0;
    picture.pictures = PlannedStream::Pictures::FromSource;
    picture.sourceRate = 25;
    picture.endsNamed = true;
    picture.firstFromSource = 1.0;
    picture.lastFromSource = 2.96;
    struct Case {
        const char* output;
        const char* seek;
        bool trash;
        bool whole;
    };
    const Case cases[] = {
        {"span, trashed.mkv", "1", true, true},
        {"span.mkv", "1", false, true},
        {"two seconds on, trashed.mkv", "3", true, false},
        {"two seconds on.mkv", "3", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        prefs().PrefSendtoTrash = c.trash;
        host.trashed.clear();
        const QString out = dir.filePath(QLatin1String(c.output));
        const QString line = QStringLiteral(" -ss %1 -t 2 -i ").arg(QLatin1String(c.seek)) + quoteArg(source)
            + QStringLiteral(" -map 0:v -c:v libx264 -preset ultrafast -y ") + quoteArg(out);
        const BatchItemPtr item = encodeItem(line, source, out, QStringLiteral("00:00:06.00"));
        item->plan.planned.file = out;
        item->plan.planned.container = QStringLiteral("MATROSKA");
        item->plan.planned.streams = {picture};
        item->plan.planned.trimStart = 1.0;
        item->plan.planned.trimLength = 2.0;
        BatchItems.append(item);
        schedule(item);
        ASSERT_TRUE(runUntil([&] { return ended(item); }, 120000));
        EXPECT_EQ(item->IsConverted, c.whole) << item->failure.reason().toStdString();
        EXPECT_EQ(host.trashed, c.trash && c.whole ? std::vector<QString>{source} : std::vector<QString>{});
        if (!c.whole) {
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^The picture written as H264 (does not (start|end) with "
                                                          "the source's picture at|holds other pictures than)"))
                            .match(item->failure.reason())
                            .hasMatch())
                << item->failure.reason().toStdString();
        }
    }
}

// What the decoder's answer says of each stream: a cover picture marked, a
// copied picture counted by its packets, the sound by its samples; a line
// that is no answer to the request asked is none.
TEST(OutputDecodeAnswer, ReadsWhatEachStreamDecodedTo)
{
    EXPECT_EQ(engine::decodeRequest(7, QStringLiteral("/out/a b\n\"c\".mp4"), false),
              QByteArray("7 c /out/a b\n\"c\".mp4") + '\0');
    EXPECT_EQ(engine::decodeRequest(8, QStringLiteral("/out/x.mkv"), true), QByteArray("8 p /out/x.mkv") + '\0');
    // A picture on four threads; only a picture takes them.
    EXPECT_EQ(engine::decodeRequest(8, QStringLiteral("/out/x y.mkv"), true, 4),
              QByteArray("8 p4 /out/x y.mkv") + '\0');
    EXPECT_EQ(engine::decodeRequest(8, QStringLiteral("/out/x.mkv"), false, 4), QByteArray("8 c /out/x.mkv") + '\0');
    // With the fingerprints of the picture's ends.
    EXPECT_EQ(engine::decodeRequest(8, QStringLiteral("/out/x.mkv"), true, 4, true),
              QByteArray("8 P4 /out/x.mkv") + '\0');
    // A name that is not UTF-8 goes as its bytes, which the decoder opens.
    EXPECT_EQ(engine::decodeRequest(8, platform::nameOfNative(QByteArray("/out/caf\xe9.mkv")), true),
              QByteArray("8 p /out/caf\xe9.mkv") + '\0');
    // A name that would end the request early is never sent.
    EXPECT_TRUE(engine::decodeRequest(9, QStringLiteral("/out/a") + QChar(0) + QStringLiteral("b"), true).isEmpty());
    // Fingerprints near the times asked, on the threads given.
    const engine::FingerprintAsk ask{.seconds = {0.0, 29.96}, .windowSeconds = 0.1};
    EXPECT_EQ(engine::fingerprintRequest(10, QStringLiteral("/in/s.mp4"), ask),
              QByteArray("10 f100000:0,29960000 /in/s.mp4") + '\0');
    EXPECT_EQ(engine::fingerprintRequest(10, QStringLiteral("/in/s.mp4"), ask, 4),
              QByteArray("10 f100000:0,29960000/4 /in/s.mp4") + '\0');
    EXPECT_EQ(engine::fingerprintRequest(10, QStringLiteral("/in/s.mp4"),
                                         {.seconds = {0.0, 29.96}, .windowSeconds = 0.1, .lastPicture = false}, 2),
              QByteArray("10 n100000:0,29960000/2 /in/s.mp4") + '\0');

    const QByteArray answer =
        R"j({"serial":12,"opened":true,"error":"","readErrors":1,"reachedEnd":false,"streams":[)j"
        R"j({"type":"video","attached":false,"codec":"h264","channels":0,"sampleRate":0,"layout":"","width":160,)j"
        R"j("height":120,"pixelFormat":"yuv420p","packets":50,"decoded":false,"decoderError":"","frames":0,)j"
        R"j("samples":0,"first":0.000000,"end":2.000000,"refused":0,"corrupt":0},)j"
        R"j({"type":"audio","attached":false,"codec":"aac","channels":6,"sampleRate":44100,"layout":"5.1(side)",)j"
        R"j("width":0,"height":0,"pixelFormat":"","packets":88,"decoded":true,"decoderError":"","frames":87,)j"
        R"j("samples":89088,"first":0.010000,"end":2.030113,"refused":2,"corrupt":1},)j"
        R"j({"type":"video","attached":true,"codec":"mjpeg","channels":0,"sampleRate":0,"layout":"","width":64,)j"
        R"j("height":64,"pixelFormat":"yuvj420p","packets":1,"decoded":false,"decoderError":"","frames":0,)j"
        R"j("samples":0,"first":null,"end":null,"refused":0,"corrupt":0},)j"
        R"j({"type":"data","attached":false,"codec":"bin_data","channels":0,"sampleRate":0,"layout":"","width":0,)j"
        R"j("height":0,"pixelFormat":"","packets":9,"decoded":false,"decoderError":"","frames":0,"samples":0,)j"
        R"j("first":0.0,"end":1.0,"refused":0,"corrupt":0}]})j";
    const std::optional<engine::DecodedFile> file = engine::readDecodeAnswer(answer, 12);
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->opened);
    EXPECT_EQ(file->readErrors, 1);
    EXPECT_FALSE(file->reachedEnd);
    ASSERT_EQ(file->streams.size(), 4u);
    const engine::DecodedStream& picture = file->streams[0];
    EXPECT_EQ(picture.kind, engine::StreamKind::Video);
    EXPECT_EQ(picture.codec, QStringLiteral("h264"));
    EXPECT_EQ(picture.width, 160);
    EXPECT_EQ(picture.pixelFormat, QStringLiteral("yuv420p"));
    EXPECT_EQ(picture.packets, 50);
    EXPECT_FALSE(picture.frames);
    EXPECT_EQ(picture.endSeconds, 2.0);
    const engine::DecodedStream& sound = file->streams[1];
    EXPECT_EQ(sound.channels, 6);
    EXPECT_EQ(sound.layout, QStringLiteral("5.1(side)"));
    EXPECT_EQ(sound.frames, 87);
    EXPECT_EQ(sound.decodeErrors(), 3);
    EXPECT_EQ(sound.firstSeconds, 0.01);
    ASSERT_TRUE(sound.soundSeconds());
    EXPECT_NEAR(*sound.soundSeconds(), 89088.0 / 44100.0, 1e-9);
    EXPECT_TRUE(file->streams[2].attached);
    EXPECT_FALSE(file->streams[2].firstSeconds);
    EXPECT_EQ(file->streams[3].kind, engine::StreamKind::Other);
    EXPECT_EQ(file->streams[3].otherKind, engine::OtherKind::Data);
    EXPECT_EQ(file->streams[3].codec, QStringLiteral("bin_data"));
    EXPECT_TRUE(file->decodedToItsEnd());
    EXPECT_EQ(engine::decodedNote(QStringLiteral("/out/a b.mp4"), *file),
              QStringLiteral("Decoded a b.mp4: video 50 packets; audio 2.02 s, 6 channels."));

    // Lines that are no answer to request 12.
    for (const QByteArray& nonsense :
         {QByteArray(answer).replace("\"serial\":12", "\"serial\":13"), answer.left(answer.size() - 1),
          QByteArray("12 c /out/a b.mp4"), QByteArray(R"j({"serial":0,"badRequest":true})j"),
          QByteArray(answer).replace("\"data\"", "\"noise\""), QByteArray()}) {
        SCOPED_TRACE(nonsense.toStdString());
        EXPECT_FALSE(engine::readDecodeAnswer(nonsense, 12));
    }

    // The encode's report of the same file: its cover is no track.
    using S = engine::EncodeReport::Stream;
    const std::vector<S> reported{S{.kind = engine::StreamKind::Video}, S{.kind = engine::StreamKind::Audio},
                                  S{.kind = engine::StreamKind::Video, .attached = true}};
    const auto matched = engine::reportedDecodedStreams(reported, file);
    ASSERT_EQ(matched.size(), 3u);
    EXPECT_TRUE(matched[0] && matched[1] && !matched[2]);
    EXPECT_EQ(matched[1]->samples, 89088);
    // A muxer that lays the sound out first (FLV) keeps the streams of each
    // kind in their order.
    const auto soundFirst = engine::reportedDecodedStreams(
        {S{.kind = engine::StreamKind::Audio}, S{.kind = engine::StreamKind::Video}}, file);
    ASSERT_TRUE(soundFirst[0] && soundFirst[1]);
    EXPECT_EQ(soundFirst[0]->samples, 89088);
    EXPECT_EQ(soundFirst[1]->packets, 50);
    // Another count of a kind than the report's is no match at all.
    const auto unmatched =
        engine::reportedDecodedStreams({S{.kind = engine::StreamKind::Audio}, S{.kind = engine::StreamKind::Audio},
                                        S{.kind = engine::StreamKind::Video}},
                                       file);
    EXPECT_TRUE(std::none_of(unmatched.begin(), unmatched.end(), [](const auto& s) { return s.has_value(); }));
}

// Whether a file decoded to its end as ffmpeg's decode of its picture and
// sound would have: the output is otherwise not known to be whole.
TEST(OutputDecodeAnswer, AFileDecodesToItsEndAsFFmpegsDecodeWould)
{
    using engine::DecodedFile;
    using engine::DecodedStream;
    using engine::StreamKind;
    const auto sound = [](qint64 frames, qint64 refused, QString error = {}) {
        DecodedStream s;
        s.kind = StreamKind::Audio;
        s.sampleRate = 48000;
        s.frames = frames;
        s.samples = frames * 1024;
        s.refusedPackets = refused;
        s.decoderError = std::move(error);
        return s;
    };
    const auto file = [](std::vector<DecodedStream> streams) {
        DecodedFile f;
        f.streams = std::move(streams);
        return f;
    };
    DecodedStream counted;
    counted.kind = StreamKind::Video;
    counted.packets = 75;
    DecodedStream text;
    text.otherKind = engine::OtherKind::Subtitle;
    text.refusedPackets = 40;
    DecodedFile unopened;
    unopened.opened = false;
    unopened.openError = QStringLiteral("Invalid data found when processing input");
    DecodedFile cut = file({sound(100, 0)});
    cut.readErrors = 1;
    cut.reachedEnd = false;
    struct Case {
        const char* name;
        DecodedFile file;
        bool whole;
    };
    const std::vector<Case> cases{
        {"picture counted, sound decoded", file({counted, sound(100, 0)}), true},
        {"a third of the sound refused", file({sound(100, 50)}), true},
        {"past two thirds refused", file({sound(10, 21)}), false},
        {"no decoder for the sound", file({counted, sound(0, 0, QStringLiteral("no decoder for opus"))}), false},
        {"a subtitle's errors are not the picture's", file({counted, text}), true},
        {"neither picture nor sound", file({text}), false},
        {"not opened", unopened, false},
        // ffmpeg's decode ends at a read error as at the file's end.
        {"read error", cut, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.file.decodedToItsEnd(), c.whole);
        // A file that did not decode to its end stands for no stream of
        // the encode's report, which lists what it holds.
        std::vector<engine::EncodeReport::Stream> reported;
        for (const DecodedStream& s : c.file.streams) {
            if (s.kind != StreamKind::Other)
                reported.push_back({.kind = s.kind});
        }
        const auto matched = engine::reportedDecodedStreams(reported, c.file);
        EXPECT_EQ(std::any_of(matched.begin(), matched.end(), [](const auto& m) { return m.has_value(); }),
                  c.whole && !reported.empty());
    }
}

} // namespace
