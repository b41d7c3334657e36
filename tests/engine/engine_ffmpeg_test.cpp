// Real ffmpeg runs on tiny generated media, through the whole job: the
// analysis passes with their measured values, encodes, errors, stops,
// multi-pass, DASH packaging and several jobs at once.

#include "engine_fixture.h"

#include "engine/progress_parse.h"

#include "batch/batch_list.h"
#include "batch/output_reservations.h"
#include "check/stream_lengths.h"
#include "engine/batch_scheduler.h"
#include "engine/pass_log.h"
#include "engine/work_files.h"
#include "platform/command_text.h"
#include "prefs/ffmpeg_capabilities.h"
#include "records/filter_record.h"
#include "support/odd_files.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <optional>

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

using namespace kestrova;
using namespace kestrova::test;
using platform::quoteArg;

namespace {

struct Probe {
    bool ok = false;
    double duration = 0;
    int width = 0;
    int height = 0;
    bool video = false;
    bool audio = false;
};

class FfmpegJob : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ffmpeg_ = findTool(QStringLiteral("ffmpeg"));
        ffprobe_ = findTool(QStringLiteral("ffprobe"));
        if (ffmpeg_.isEmpty() || ffprobe_.isEmpty()) {
            GTEST_SKIP() << "ffmpeg or ffprobe not found";
        }
        ASSERT_TRUE(dir_.isValid());
        ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpeg_);
    }

    QString path(const QString& name) const { return dir_.filePath(name); }

    // Runs ffmpeg directly to make a source file.
    void generate(const QString& name, const QStringList& args) const
    {
        QString output;
        const int code =
            runTool(ffmpeg_, QStringList{"-hide_banner", "-nostdin", "-y"} + args + QStringList{path(name)}, &output);
        ASSERT_EQ(code, 0) << output.toStdString();
    }

    Probe probe(const QString& file) const
    {
        Probe p;
        QString output;
        if (runTool(ffprobe_,
                    {"-v", "error", "-show_entries", "format=duration:stream=codec_type,width,height", "-of",
                     "default=noprint_wrappers=1", file},
                    &output)
            != 0)
            return p;
        p.ok = true;
        for (const QString& line : output.split(QLatin1Char('\n'))) {
            const QString key = line.section(QLatin1Char('='), 0, 0);
            const QString value = line.section(QLatin1Char('='), 1).trimmed();
            if (key == QLatin1String("duration"))
                p.duration = value.toDouble();
            else if (key == QLatin1String("width") && p.width == 0)
                p.width = value.toInt();
            else if (key == QLatin1String("height") && p.height == 0)
                p.height = value.toInt();
            else if (key == QLatin1String("codec_type")) {
                p.video |= value == QLatin1String("video");
                p.audio |= value == QLatin1String("audio");
            }
        }
        return p;
    }

    BatchItemPtr encodeItem(const QString& line, const QString& source, const QString& output, const QString& playTime)
    {
        auto item = makeJobItem(line, playTime);
        item->sourcePath = makeFile(source);
        item->outputFile = makeFile(output);
        item->destinationPath = makeFile(QFileInfo(output).absolutePath());
        return item;
    }

    static QByteArray bytesOf(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QString ffmpeg_;
    QString ffprobe_;
    QTemporaryDir dir_;
};

// The line of a run that writes over `out` at the clip's own pace for 30 s.
QString endlessLineTo(const QString& out)
{
    return QStringLiteral(" -stats_period 0.1 -re -f lavfi -i testsrc=size=160x120:rate=25:duration=30 -c:v libx264 "
                          "-preset ultrafast -y ")
        + quoteArg(out);
}

// The other program on the same per-user folder, a child process of the
// test: the real engine with a journal of its own beside the test's, its
// job writing over `out` until it is killed. It says "writing" once its
// ffmpeg writes over the name, or why its job was refused ("refused: ..."),
// and then ends.
int overwriteUntilKilled(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    initialiseModuleState();
    static FakeEngineHost host;
    setEngineHost(&host);
    const QString ffmpeg = QString::fromLocal8Bit(argv[2]);
    const QString journal = QString::fromLocal8Bit(argv[3]);
    const QString source = QString::fromLocal8Bit(argv[4]);
    const QString out = QString::fromLocal8Bit(argv[5]);
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpeg);
    prefs().PrefOverwriteFiles = true;
    openReservationJournal(journal);
    auto item = std::make_shared<BatchItem>();
    item->EncodeGeneralObject.push_back(std::make_shared<GeneralObject>());
    item->EncodeAdvancedObject.push_back(std::make_shared<AdvancedObject>());
    item->EncodeVideoStreamsObjects.push_back(std::make_shared<VideoObject>());
    item->plan.encodeLine = endlessLineTo(out);
    item->PlayTime = QStringLiteral("00:00:30.00");
    item->sourcePath = makeFile(source);
    item->outputFile = makeFile(out);
    item->destinationPath = makeFile(QFileInfo(out).absolutePath());
    BatchItems.append(item);
    batchScheduler().queue(Job{item, item->plan, jobs::Encode{}});
    QTimer poll;
    bool told = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!told && item->Encoding_Progress > 0 && QFileInfo(out).size() > 0) {
            told = true;
            std::printf("writing\n");
            std::fflush(stdout);
        }
        if (item->failure.isSet()) {
            std::printf("refused: %s\n", item->failure.reason().toLocal8Bit().constData());
            std::fflush(stdout);
            closeReservationJournal();
            QCoreApplication::exit(3);
        }
    });
    poll.start(20);
    return app.exec();
}

const ChildMode otherProgramMode("overwrite-until-killed", &overwriteUntilKilled);

} // namespace

TEST_F(FfmpegJob, OnePassEncode)
{
    // In real time, so that the job's figures move on several beats of the
    // second (ffmpeg's status is read on each).
    ASSERT_TRUE(makeTestClip(path("src.mp4"), 4.0));
    const QString out = path("out.mp4");
    const QString line = " -stats_period 0.05 -re -i " + quoteArg(path("src.mp4"))
        + " -c:v libx264 -preset ultrafast -c:a aac -y " + quoteArg(out);
    auto item = encodeItem(line, path("src.mp4"), out, QStringLiteral("00:00:04.00"));
    BatchItems.append(item);
    schedule(item);

    std::vector<double> seen;
    QString statusWhileRunning;
    ASSERT_TRUE(runUntil([&] {
        if (item->IsConverting && item->status == StatusEncoding) {
            if (item->StatusText.startsWith(QStringLiteral("Processing")))
                statusWhileRunning = item->StatusText;
            if (item->Encoding_Progress > 0 && (seen.empty() || seen.back() != item->Encoding_Progress))
                seen.push_back(item->Encoding_Progress);
        }
        return ended(item);
    }));
    EXPECT_EQ(statusWhileRunning, QStringLiteral("Processing to MP4 Container [.mp4]"));
    ASSERT_GE(seen.size(), 2u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

    EXPECT_EQ(item->status, StatusIdle);
    EXPECT_TRUE(item->IsConverted);
    EXPECT_DOUBLE_EQ(item->Encoding_Progress, 100.0);
    EXPECT_EQ(batchScheduler().runningJobs(), 0);
    EXPECT_TRUE(host.errorLogs.empty());
    EXPECT_TRUE(host.terminalTexts[item.get()].startsWith(quoteArg(ffmpeg_) + " " + engine::closingCountsOption() + " "
                                                          + engine::frequentStatusOption() + line + "\n\n"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d\\d (Bytes|KB|MB) \\(\\d+\\.\\d\\d (Bytes|KB|MB)\\)$"))
                    .match(item->EncodedFileSize)
                    .hasMatch())
        << item->EncodedFileSize.toStdString();
    const Probe p = probe(out);
    ASSERT_TRUE(p.ok);
    EXPECT_TRUE(p.video && p.audio);
    EXPECT_NEAR(p.duration, 4.0, 0.2);
}

TEST_F(FfmpegJob, ErrorsEndAsErrors)
{
    ASSERT_TRUE(makeTestClip(path("src.mp4"), 1.0));
    const QString in = " -i " + quoteArg(path("src.mp4"));
    auto unknown =
        encodeItem(in + " -c:v nosuchenc -y " + quoteArg(path("a.mp4")), path("src.mp4"), path("a.mp4"), "00:00:01.00");
    auto badDuration =
        encodeItem(in + " -t xyz -y " + quoteArg(path("b.mp4")), path("src.mp4"), path("b.mp4"), "00:00:01.00");
    BatchItems.append(unknown);
    BatchItems.append(badDuration);
    schedule(unknown);
    schedule(badDuration);
    ASSERT_TRUE(runUntil([&] { return ended(unknown) && ended(badDuration); }));
    EXPECT_FALSE(unknown->IsConverted);
    EXPECT_FALSE(badDuration->IsConverted);
    ASSERT_EQ(host.errorLogs.size(), 2u);
    const bool firstIsUnknown = host.errorLogs[0].contains(QStringLiteral("nosuchenc"));
    const QString& unknownLog = host.errorLogs[firstIsUnknown ? 0 : 1];
    const QString& durationLog = host.errorLogs[firstIsUnknown ? 1 : 0];
    EXPECT_TRUE(unknownLog.contains(QStringLiteral("Unknown encoder"), Qt::CaseInsensitive));
    // ffmpeg's message for this one is not among the known texts; the exit code tells.
    EXPECT_TRUE(durationLog.contains(QStringLiteral("Invalid duration")));
    EXPECT_TRUE(durationLog.contains(QStringLiteral("ffmpeg ended with exit code")));
    EXPECT_EQ(batchScheduler().runningJobs(), 0);
}

TEST_F(FfmpegJob, StopSendsQAndKeepsOrDeletesTheOutput)
{
    for (const bool deleteAfterStop : {false, true}) {
        prefs().PrefDeleteTargetFile = deleteAfterStop;
        const QString out = path(deleteAfterStop ? "stop-del.mp4" : "stop-keep.mp4");
        const QString line = QStringLiteral(" -re -f lavfi -i testsrc=size=160x120:rate=25:duration=30 -c:v libx264 "
                                            "-preset ultrafast -y ")
            + quoteArg(out);
        auto item = encodeItem(line, path("none.mp4"), out, QStringLiteral("00:00:30.00"));
        BatchItems.append(item);
        auto engine = schedule(item);
        ASSERT_TRUE(runUntil([&] { return item->Encoding_Progress > 0; }));
        engine->requestStop();
        ASSERT_TRUE(runUntil([&] { return ended(item); }));
        EXPECT_EQ(item->status, StatusIdle);
        EXPECT_FALSE(item->IsConverted);
        EXPECT_TRUE(host.errorLogs.empty());
        EXPECT_TRUE(host.terminalTexts[item.get()].contains(QStringLiteral("[q] command received")));
        if (deleteAfterStop) {
            EXPECT_FALSE(QFileInfo::exists(out));
        } else {
            const Probe p = probe(out);
            EXPECT_TRUE(p.ok && p.video); // ffmpeg finished the file after "q"
            EXPECT_LT(p.duration, 20.0);
        }
    }
}

TEST_F(FfmpegJob, TwoPassEncodeRemovesOnlyItsPassLogs)
{
    ASSERT_TRUE(makeTestClip(path("src.mp4"), 2.0));
    const QString out = path("two.mp4");
    const QString prefix = engine::passLogPrefix(makeFile(out));
    const QString common = " -i " + quoteArg(path("src.mp4")) + " -c:v libx264 -preset ultrafast -b:v 200k";
    auto item = encodeItem(common + " -pass 2 -passlogfile " + quoteArg(prefix) + " -c:a aac -y " + quoteArg(out),
                           path("src.mp4"), out, QStringLiteral("00:00:02.00"));
    item->plan.passLines = {common + " -pass 1 -passlogfile " + quoteArg(prefix)
                            + " -fastfirstpass 1 -an -f rawvideo -y nul"};
    {
        QFile other(path("other-0.log"));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    }
    BatchItems.append(item);
    schedule(item);
    QStringList labels;
    bool statsWritten = false;
    ASSERT_TRUE(runUntil([&] {
        if (item->IsConverting && (labels.isEmpty() || labels.last() != item->StatusText)
            && item->StatusText.startsWith(QStringLiteral("Encoding Pass")))
            labels << item->StatusText;
        statsWritten |= QFileInfo::exists(prefix + "-0.log");
        return ended(item);
    }));
    EXPECT_EQ(labels, (QStringList{"Encoding Pass one..", "Encoding Pass two.."}));
    EXPECT_TRUE(statsWritten);
    EXPECT_TRUE(item->IsConverted) << host.terminalTexts[item.get()].toStdString();
    // The ending removes them beside the window.
    EXPECT_TRUE(runUntil([&] {
        return QDir(QFileInfo(prefix).absolutePath())
            .entryList(QDir::Files)
            .filter(QFileInfo(prefix).fileName())
            .isEmpty();
    }));
    const QStringList left = QDir(dir_.path()).entryList(QDir::Files);
    EXPECT_TRUE(left.contains(QStringLiteral("other-0.log")));
    const Probe p = probe(out);
    EXPECT_TRUE(p.ok && p.video && p.audio);
}

TEST_F(FfmpegJob, AnalysisPassesMeasureGeneratedMedia)
{
    generate("sine.wav", {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=5"});
    generate("crop.mp4",
             {"-f", "lavfi", "-i", "color=c=gray:size=640x360:rate=25:duration=2,pad=640:480:0:60:black", "-pix_fmt",
              "yuv420p"});
    generate("black.mp4",
             {"-f", "lavfi", "-i", "color=c=black:size=160x120:rate=25:duration=2", "-f", "lavfi", "-i",
              "testsrc=size=160x120:rate=25:duration=4", "-f", "lavfi", "-i",
              "color=c=black:size=160x120:rate=25:duration=2", "-filter_complex",
              "[0][1][2]concat=n=3:v=1:a=0,format=yuv420p"});
    ASSERT_TRUE(makeTestClip(path("shaky.mp4"), 2.0, false));
    const QString wav = quoteArg(path("sine.wav"));
    auto filterOf = [](const char* type) {
        auto f = std::make_shared<FilterObject>();
        f->filterType = QString::fromLatin1(type);
        return f;
    };

    auto normalise =
        encodeItem(" -i " + wav + " -c:a aac ***detectedaudionormalisation*** -y " + quoteArg(path("n.m4a")),
                   path("sine.wav"), path("n.m4a"), "00:00:05.00");
    normalise->EncodeAudioNormalisation = true;
    normalise->EncodeAudioNormalisationTreshold = 1;

    auto ebu = encodeItem(" -i " + wav + " -af ***LUFS*** -c:a aac -y " + quoteArg(path("e.m4a")), path("sine.wav"),
                          path("e.m4a"), "00:00:05.00");
    ebu->EncodeFilterObjects.push_back(filterOf("EBU R128"));
    ebu->EncodeFilterObjects[0]->EBUR128 = 3;

    auto loudnorm = encodeItem(" -i " + wav + " -af loudnorm=I=-16:TP=-1.5:LRA=11***LOUDNORM*** -c:a aac -y "
                                   + quoteArg(path("l.m4a")),
                               path("sine.wav"), path("l.m4a"), "00:00:05.00");
    loudnorm->EncodeFilterObjects.push_back(filterOf("Loudness Normalization"));
    loudnorm->EncodeFilterObjects[0]->LoudNormMode = 1;

    auto crop = encodeItem(" -i " + quoteArg(path("crop.mp4"))
                               + " -vf ***detectedcropsize*** -c:v libx264 -preset "
                                 "ultrafast -y "
                               + quoteArg(path("c.mp4")),
                           path("crop.mp4"), path("c.mp4"), "00:00:02.00");
    crop->VideoResolution = QStringLiteral("640x480");
    crop->VideoFPS = QStringLiteral("25");
    crop->VideoSARDAR = QStringLiteral("SAR 1:1 DAR 4:3");
    crop->plan.crop.detect = true;
    crop->plan.crop.squareType = 1;
    crop->plan.crop.modulus = 1;

    auto black = encodeItem(" -i " + quoteArg(path("black.mp4")) + " -c:v libx264 -preset ultrafast -y "
                                + quoteArg(path("b.mp4")),
                            path("black.mp4"), path("b.mp4"), "00:00:08.00");
    black->VideoFPS = QStringLiteral("25");
    black->EncodeFilterObjects.push_back(filterOf("Blackframe Detection"));

    auto stab = encodeItem(" -i " + quoteArg(path("shaky.mp4"))
                               + " -vf vidstabtransform=input=***vidstabdatafile*** -c:v libx264 -preset ultrafast -y "
                               + quoteArg(path("s.mp4")),
                           path("shaky.mp4"), path("s.mp4"), "00:00:02.00");
    auto stabFilter = filterOf("Video Stabilization");
    stabFilter->VidStabShakiness = 5;
    stabFilter->VidStabAccuracy = 15;
    stabFilter->VidStabStepsize = 6;
    stabFilter->VidStabMincontrast = 30;
    stab->EncodeFilterObjects.push_back(stabFilter);

    const std::vector<BatchItemPtr> items{normalise, ebu, loudnorm, crop, black, stab};
    for (const auto& item : items) {
        BatchItems.append(item);
        schedule(item);
    }
    QString stabFile;
    bool stabFileWritten = false;
    ASSERT_TRUE(runUntil(
        [&] {
            if (stab->Engine && stab->Engine->worker() && !stab->Engine->worker()->vidStabDataFile().isEmpty()) {
                stabFile = stab->Engine->worker()->vidStabDataFile();
                if (stab->StatusText.startsWith(QStringLiteral("Processing to")))
                    stabFileWritten |= QFileInfo(stabFile).size() > 0;
            }
            for (const auto& item : items)
                if (!ended(item))
                    return false;
            return true;
        },
        60000));
    for (const auto& item : items)
        EXPECT_TRUE(item->IsConverted) << host.terminalTexts[item.get()].toStdString();

    // The lines the jobs ran (their logs begin with them), the measured
    // values in place of the markers of the items' plans.
    const auto ran = [&](const BatchItemPtr& item) { return host.terminalTexts[item.get()]; };
    EXPECT_TRUE(ran(normalise).contains(QStringLiteral(" -af volume=17.1dB "))) << ran(normalise).toStdString();
    EXPECT_TRUE(ran(ebu).contains(QStringLiteral(" -af volume=-1.2dB "))) << ran(ebu).toStdString();
    EXPECT_TRUE(ran(loudnorm).contains(QStringLiteral("loudnorm=I=-16:TP=-1.5:LRA=11:measured_I=-21.8:measured_LRA=0.0:"
                                                      "measured_TP=-18.1:measured_thresh=-31.8:offset=+0.0 ")))
        << ran(loudnorm).toStdString();
    EXPECT_TRUE(ran(crop).contains(QStringLiteral(" -vf crop=640:360:0:60 "))) << ran(crop).toStdString();
    EXPECT_TRUE(ran(black).contains(QStringLiteral(" -t 4 -ss 2 -i "))) << ran(black).toStdString();

    const Probe cropped = probe(path("c.mp4"));
    EXPECT_EQ(cropped.width, 640);
    EXPECT_EQ(cropped.height, 360);
    EXPECT_NEAR(probe(path("b.mp4")).duration, 4.0, 0.1);
    EXPECT_TRUE(probe(path("n.m4a")).audio);
    EXPECT_TRUE(stabFileWritten);
    EXPECT_FALSE(stabFile.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(stabFile));
    EXPECT_TRUE(probe(path("s.mp4")).video);
    EXPECT_EQ(QFile(engine::privateWorkFolder()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
}

TEST_F(FfmpegJob, DashManifestReplacesTheRenditionsOnlyWhenWritten)
{
    ASSERT_TRUE(makeTestClip(path("clip.mp4"), 2.0));
    struct Case {
        QString folder;
        QString minTime;
        bool written;
        bool renditionMissing = false; // the packaging run fails on it
    };
    const std::vector<Case> cases{{"ok", "Default", true}, {"seconds", "1", true}, {"failed", "Default", false, true}};
    std::vector<BatchItemPtr> items;
    for (const Case& c : cases) {
        ASSERT_TRUE(QDir(dir_.path()).mkdir(c.folder));
        const QString folder = path(c.folder);
        const QStringList files{folder + "/A.mp4", folder + "/B.mp4", folder + "/C.m4a"};
        const QString video = " -c:v libx264 -preset ultrafast -g 25 -keyint_min 25 -sc_threshold 0";
        const QString line = " -i " + quoteArg(path("clip.mp4")) + " -map 0:v" + video + " -s 160x120 -y "
            + quoteArg(files[0]) + " -map 0:v" + video + " -s 80x60 -y " + quoteArg(files[1]) + " -map 0:a -c:a aac -y "
            + quoteArg(files[2]);
        auto item = encodeItem(line, path("clip.mp4"), files[0], "00:00:02.00");
        item->destinationPath = makeFile(folder);
        item->advanced()->EncodeOption_CreateDash = true;
        item->advanced()->EncodeOption_DashMinTime = c.minTime;
        QStringList listed = files;
        if (c.renditionMissing)
            listed.insert(1, folder + "/never.mp4");
        item->plan.dashOutputFiles = listed;
        BatchItems.append(item);
        schedule(item);
        items.push_back(item);
    }
    ASSERT_TRUE(runUntil([&] {
        for (const auto& item : items)
            if (!ended(item))
                return false;
        return true;
    }));
    for (size_t i = 0; i < cases.size(); ++i) {
        const QString folder = path(cases[i].folder);
        EXPECT_EQ(QFileInfo::exists(folder + "/clip_manifest.mpd"), cases[i].written) << i;
        // (A failed job's own output, A.mp4, goes as any failed output does.)
        for (const char* name : {"/A.mp4", "/B.mp4", "/C.m4a"})
            if (cases[i].written || std::string_view(name) != "/A.mp4") {
                EXPECT_EQ(QFileInfo::exists(folder + name), !cases[i].written) << i << name;
            }
        // A manifest that was not written fails the job.
        EXPECT_EQ(items[i]->IsConverted, cases[i].written) << i;
    }
}

TEST_F(FfmpegJob, FourJobsAtOnceWhileRowsChange)
{
    ASSERT_TRUE(makeTestClip(path("src.mp4"), 2.0));
    auto idle = makeJobItem(QString());
    idle->status = StatusIdle;
    BatchItems.append(idle);
    std::vector<BatchItemPtr> jobs;
    for (int i = 0; i < 4; ++i) {
        const QString out = path(QStringLiteral("four%1.mp4").arg(i));
        auto item = encodeItem(" -re -i " + quoteArg(path("src.mp4")) + " -c:v libx264 -preset ultrafast -c:a aac -y "
                                   + quoteArg(out),
                               path("src.mp4"), out, "00:00:02.00");
        BatchItems.append(item);
        jobs.push_back(item);
    }
    for (const auto& item : jobs)
        schedule(item);
    EXPECT_EQ(batchScheduler().runningJobs(), 4);
    ASSERT_TRUE(runUntil([&] {
        for (const auto& item : jobs)
            if (item->Encoding_Progress <= 0)
                return false;
        return true;
    }));
    // Mid-run: the idle row above them goes, a new one comes in between.
    BatchItems.removeAt(0);
    auto newcomer = makeJobItem(QString());
    newcomer->status = StatusIdle;
    BatchItems.insert(2, newcomer);
    ASSERT_TRUE(runUntil([&] {
        for (const auto& item : jobs)
            if (!ended(item))
                return false;
        return true;
    }));
    EXPECT_EQ(batchScheduler().runningJobs(), 0);
    for (int i = 0; i < 4; ++i) {
        const auto& item = jobs[size_t(i)];
        const QString out = path(QStringLiteral("four%1.mp4").arg(i));
        EXPECT_TRUE(item->IsConverted) << i;
        EXPECT_DOUBLE_EQ(item->Encoding_Progress, 100.0);
        EXPECT_TRUE(host.terminalTexts[item.get()].contains(out)) << i;
        const Probe p = probe(out);
        EXPECT_TRUE(p.ok && p.video && p.audio) << i;
        EXPECT_NEAR(p.duration, 2.0, 0.2) << i;
    }
    EXPECT_EQ(newcomer->Encoding_Progress, 0.0);
    EXPECT_EQ(idle->Encoding_Progress, 0.0);
    EXPECT_FALSE(newcomer->IsConverted);
}

// ffmpeg echoes our command line, the names of its input and output and
// every tag of the file; none of that is one of its messages or its status
// line. The exit status still tells a failure first.
TEST_F(FfmpegJob, OutsideTextsNeitherFailARunNorMoveItsProgress)
{
    prefs().PrefDeleteTargetFile = true;
    struct Case {
        const char* source;
        QStringList tags;
        const char* output;
    };
    const std::vector<Case> cases{
        {"Conversion failed - take 2.mp4", {}, "Conversion failed - take 2 out.mp4"},
        {"titled.mp4", {"-metadata", "title=Unable to find my way"}, "Unable to find - out.mp4"},
        {"timed.mp4",
         {"-metadata", "title=x time=99:00:00.00", "-metadata",
          "comment=frame= 1 size= 1kB time=99999999999999999999 speed=1x", "-metadata:s:v:0",
          "handler_name=Invalid value for option"},
         "timed out.mkv"},
    };
    std::vector<BatchItemPtr> items;
    for (const Case& c : cases) {
        ASSERT_TRUE(makeTestClip(path(c.source), 2.0, true, c.tags)) << c.source;
        const QString out = path(c.output);
        const QString line = " -stats_period 0.05 -i " + quoteArg(path(c.source))
            + " -c:v libx264 -preset ultrafast -c:a aac -y " + quoteArg(out);
        auto item = encodeItem(line, path(c.source), out, QStringLiteral("00:00:02.00"));
        BatchItems.append(item);
        schedule(item);
        items.push_back(item);
    }
    double lowest = 0;
    double highest = 0;
    ASSERT_TRUE(runUntil([&] {
        bool all = true;
        for (const auto& item : items) {
            lowest = std::min(lowest, item->Encoding_Progress);
            highest = std::max(highest, item->Encoding_Progress);
            all = all && ended(item);
        }
        return all;
    }));
    EXPECT_GE(lowest, 0.0);
    EXPECT_LE(highest, 100.0);
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_TRUE(items[i]->IsConverted) << cases[i].source << "\n"
                                           << host.terminalTexts[items[i].get()].toStdString();
        const Probe p = probe(path(cases[i].output));
        EXPECT_TRUE(p.ok && p.video && p.audio) << cases[i].output;
    }
    EXPECT_TRUE(host.errorLogs.empty());
}

TEST_F(FfmpegJob, RealFailuresStayFailures)
{
    prefs().PrefDeleteTargetFile = true;
    ASSERT_TRUE(makeTestClip(path("src.mp4"), 1.0));
    const QString in = " -i " + quoteArg(path("src.mp4"));
    // A full disk: ffmpeg says "No space left on device".
    auto full = encodeItem(in + " -c:v libx264 -preset ultrafast -f mp4 -y /dev/full", path("src.mp4"),
                           path("full.mp4"), "00:00:01.00");
    auto unknown =
        encodeItem(in + " -c:v nosuchenc -y " + quoteArg(path("u.mp4")), path("src.mp4"), path("u.mp4"), "00:00:01.00");
    // Its output was reserved for the run (created empty); the run never
    // wrote it, so it goes even where a failed run's output is kept.
    prefs().PrefDeleteTargetFileafterError = false;
    {
        QFile reserved(path("u.mp4"));
        ASSERT_TRUE(reserved.open(QIODevice::WriteOnly));
    }
    noteOutputReservation(path("u.mp4"));
    // Killed from outside while it writes.
    const QString killedOut = path("killed.mp4");
    auto killed =
        encodeItem(" -re -f lavfi -i testsrc=size=160x120:rate=25:duration=30 -c:v libx264 -preset ultrafast -y "
                       + quoteArg(killedOut),
                   path("none.mp4"), killedOut, "00:00:30.00");
    for (const auto& item : {full, unknown})
        BatchItems.append(item);
    schedule(full);
    schedule(unknown);
    ASSERT_TRUE(runUntil([&] { return ended(full) && ended(unknown); }));
    BatchItems.append(killed);
    schedule(killed);
    ASSERT_TRUE(runUntil([&] { return killed->Encoding_Progress > 0; }));
    const std::vector<ProcessInfo> children = ffmpegChildrenOf(QCoreApplication::applicationPid());
    ASSERT_EQ(children.size(), 1u);
    ASSERT_EQ(::kill(pid_t(children[0].pid), SIGKILL), 0);
    ASSERT_TRUE(runUntil([&] { return ended(killed); }));

    for (const auto& item : {full, unknown, killed})
        EXPECT_FALSE(item->IsConverted);
    ASSERT_EQ(host.errorLogs.size(), 3u);
    EXPECT_TRUE(host.errorLogs[0].contains(QStringLiteral("No space left on device"))
                || host.errorLogs[1].contains(QStringLiteral("No space left on device")));
    EXPECT_TRUE(host.errorLogs[2].contains(QStringLiteral("ffmpeg ended abnormally.")));
    // The killed run's row names the signal, not the encoder's banner line
    // that was ffmpeg's last message.
    EXPECT_TRUE(killed->EncodeTerminalOutput.contains(QStringLiteral("[libx264 @")));
    EXPECT_EQ(killed->failure.reason(), QStringLiteral("ffmpeg was stopped by signal 9"));
    EXPECT_TRUE(host.errorLogs[2].contains(QStringLiteral("ffmpeg was stopped by signal 9.")));
    EXPECT_FALSE(QFileInfo::exists(path("u.mp4")));
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("/dev/full")));
}

// A clean exit of ffmpeg is a success only when every file it wrote is
// still there and holds data; only then does the source go to the trash.
// An edited line that writes another name leaves its item's reservation
// unused: it goes at the job's end, the file the line wrote stays.
TEST_F(FfmpegJob, SuccessNeedsEveryOutputWholeBeforeTheSourceGoes)
{
    prefs().PrefSendtoTrash = true;
    struct Case {
        const char* name;
        QString options;   // before the output
        bool removeFolder; // the output's folder removed during the run
        bool otherName;    // the line writes a name other than the item's output
        bool success;
    };
    const std::vector<Case> cases{
        {"kept", "", false, false, true},
        {"removed", "", true, false, false},
        // ffmpeg prints no report of its outputs: the item's own output is checked.
        {"quiet", " -loglevel error", true, false, false},
        {"edited", "", false, true, true},
    };
    std::vector<BatchItemPtr> items;
    std::vector<QString> written;
    for (const Case& c : cases) {
        const QString folder = path(c.name);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString source = path(QString::fromLatin1(c.name) + "-src.mp4");
        ASSERT_TRUE(makeTestClip(source, 1.0));
        const QString reserved = folder + "/out.mkv";
        {
            QFile file(reserved);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::NewOnly));
        }
        noteOutputReservation(reserved);
        const QString out = c.otherName ? folder + "/other name.mkv" : reserved;
        written.push_back(out);
        const QString line = " -stats_period 0.1 -re -f lavfi -i testsrc=size=160x120:rate=25:duration=3 -c:v "
                             "libx264 -preset ultrafast"
            + c.options + " -y " + quoteArg(out);
        auto item = encodeItem(line, source, reserved, "00:00:03.00");
        BatchItems.append(item);
        schedule(item);
        items.push_back(item);
    }
    bool removed = false;
    ASSERT_TRUE(runUntil([&] {
        // A second into the run: every ffmpeg (they started together, the
        // quiet one reports no progress) has its output open and writes.
        const bool writing = items[1]->Encoding_Progress >= 30;
        if (!removed && writing) {
            for (size_t i = 0; i < cases.size(); ++i) {
                if (cases[i].removeFolder) {
                    EXPECT_TRUE(QDir(path(cases[i].name)).removeRecursively());
                }
            }
            removed = true;
        }
        return std::all_of(items.begin(), items.end(), [](const BatchItemPtr& item) { return ended(item); });
    }));
    ASSERT_TRUE(removed);

    std::vector<QString> trashed;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const BatchItemPtr& item = items[i];
        EXPECT_EQ(item->IsConverted, c.success) << c.name;
        EXPECT_EQ(item->failure.isSet(), !c.success) << c.name;
        if (c.success) {
            trashed.push_back(item->sourcePath->path());
            EXPECT_TRUE(probe(written[i]).video) << c.name;
        } else {
            EXPECT_TRUE(item->failure.reason().contains(QStringLiteral("is missing"))) << c.name;
        }
        if (c.otherName) {
            EXPECT_FALSE(QFileInfo::exists(item->outputFile->path())) << "the unused reservation stays";
        }
    }
    std::sort(host.trashed.begin(), host.trashed.end());
    std::sort(trashed.begin(), trashed.end());
    EXPECT_EQ(host.trashed, trashed);
    ASSERT_EQ(host.errorLogs.size(), 2u);
    for (const QString& log : host.errorLogs)
        EXPECT_TRUE(log.contains(QStringLiteral("is missing: it was removed or never written"))) << log.toStdString();
    EXPECT_EQ(batchScheduler().runningJobs(), 0);
}

// A job's place is free once its encode has ended: the next queued item
// starts while the check of the first one's output still reads it, and the
// first is neither done nor trashed until the check has decided.
TEST_F(FfmpegJob, TheNextJobStartsWhileAnOutputIsChecked)
{
    prefs().PrefSendtoTrash = true;
    prefs().PrefMaxBatchThreads = 0; // one job at a time
    const QString firstOut = path("first.mkv");
    std::vector<BatchItemPtr> items;
    for (const QString name : {"first", "second"}) {
        const QString source = path(name + ".mp4");
        ASSERT_TRUE(makeTestClip(source, 1.0));
        const QString out = path(name + ".mkv");
        const QString line = " -i " + quoteArg(source) + " -c:v libx264 -preset ultrafast -c:a aac -y " + quoteArg(out);
        items.push_back(encodeItem(line, source, out, "00:00:01.00"));
        BatchItems.append(items.back());
    }

    // The check reads the first output only once the test lets it.
    struct Hold {
        QSemaphore letRead;
        std::atomic<bool> reading{false};
    };
    const auto hold = std::make_shared<Hold>();
    engine::setContainerReaderForTesting([hold, firstOut](const QString& file) {
        if (file == firstOut) {
            hold->reading = true;
            hold->letRead.tryAcquire(1, 120000);
        }
        return engine::readContainerStreams(file);
    });
    struct PutBack {
        std::shared_ptr<Hold> hold;
        ~PutBack()
        {
            hold->letRead.release();
            engine::setContainerReaderForTesting({});
        }
    } putBack{hold};
    for (const BatchItemPtr& item : items)
        batchScheduler().queue(Job{item, item->plan, jobs::Encode{}});
    ASSERT_TRUE(runUntil([&] { return items[1]->IsConverting; }, 120000));
    const BatchItemPtr& first = items[0];
    EXPECT_TRUE(runUntil([&] { return hold->reading.load(); }));
    EXPECT_TRUE(first->IsConverting) << "the first item is busy while its output is checked";
    EXPECT_FALSE(first->IsConverted);
    EXPECT_EQ(first->StatusText, QStringLiteral("Checking the output.."));
    EXPECT_TRUE(host.trashed.empty()) << "nothing goes to the trash before the check has decided";
    EXPECT_EQ(host.count("trash"), 0);
    EXPECT_EQ(batchScheduler().runningJobs(), 1) << "only the second job holds a place";

    hold->letRead.release();
    ASSERT_TRUE(runUntil([&] { return ended(items[0]) && ended(items[1]); }, 120000));
    for (const BatchItemPtr& item : items) {
        EXPECT_TRUE(item->IsConverted) << item->EncodeTerminalOutput.right(600).toStdString();
        EXPECT_FALSE(item->failure.isSet());
    }
    std::sort(host.trashed.begin(), host.trashed.end());
    EXPECT_EQ(host.trashed, (std::vector<QString>{items[0]->sourcePath->path(), items[1]->sourcePath->path()}));
    EXPECT_EQ(batchScheduler().runningJobs(), 0);
}

// With outputs overwritten, the earlier file under the output's name is
// lost only to a whole new one: a failed or stopped run leaves it as it
// was, byte for byte; a program killed while its run writes over it leaves
// a journal, and the next start removes the unfinished file, puts the
// earlier one back and names it. No file of the program's own is left in
// the folder. The same holds where the earlier file cannot simply be moved
// aside: a name of 245 bytes (its kept name cut short), an output that is a
// link to a file in another folder (the file kept, the link left a link), a
// file mounted in the output's place (copied beside it, the run writing
// into the file itself) and one in a folder mounted read-only (copied into
// the per-user folder).
TEST_F(FfmpegJob, AnOverwrittenOutputGoesOnlyForAWholeNewOne)
{
    prefs().PrefOverwriteFiles = true;
    // A failed run's output stays: what takes its place is the earlier file.
    prefs().PrefDeleteTargetFileafterError = false;
    // A stopped run's output goes (the first value): what goes is what the
    // run wrote, never the earlier file, nor a link in its place.
    ASSERT_TRUE(prefs().PrefDeleteTargetFile);
    const QString journal = path("reservations.journal");
    ASSERT_FALSE(openReservationJournal(journal).any());
    ASSERT_TRUE(makeTestClip(path("src.mp4"), 1.0));

    enum class Way { Plain, LongName, Link, Mounted, ReadOnlyFolder };
    enum class End { Success, Failure, Stop, Kill };
    struct Case {
        const char* name;
        Way way;
        End end;
        QString options; // the line up to its output
        QString after;   // the line after its output
    };
    const QString endless = QStringLiteral(
        " -stats_period 0.1 -re -f lavfi -i testsrc=size=160x120:rate=25:duration=30 -c:v libx264 -preset ultrafast");
    const QString twoSeconds =
        QStringLiteral(" -f lavfi -i testsrc=size=160x120:rate=25:duration=2 -c:v libx264 -preset ultrafast");
    std::vector<Case> cases{
        {"success", Way::Plain, End::Success, twoSeconds, {}},
        // ffmpeg opens (and truncates) both outputs, then fails on the full disk.
        {"failure", Way::Plain, End::Failure,
         QStringLiteral(" -i ") + quoteArg(path("src.mp4")) + " -c:v libx264 -preset ultrafast",
         QStringLiteral(" -c:v libx264 -preset ultrafast -f mp4 -y /dev/full")},
        {"stop", Way::Plain, End::Stop, endless, {}},
        {"kill", Way::Plain, End::Kill, endless, {}},
    };
    for (const auto& [way, name] : {std::pair{Way::LongName, "long name"}, std::pair{Way::Link, "link"},
                                    std::pair{Way::Mounted, "mounted"}, std::pair{Way::ReadOnlyFolder, "read-only"}}) {
        cases.push_back({name, way, End::Success, twoSeconds, {}});
        cases.push_back({name, way, End::Stop, endless, {}});
        cases.push_back({name, way, End::Kill, endless, {}});
    }
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(int(c.end)));
        const QString folder = path(QStringLiteral("case %1").arg(n));
        const QString elsewhere = path(QStringLiteral("elsewhere %1").arg(n++));
        ASSERT_TRUE(QDir().mkpath(folder) && QDir().mkpath(elsewhere));
        const QString fileName = c.way == Way::LongName ? QString(241, QLatin1Char('n')) + QStringLiteral(".mov")
                                                        : QStringLiteral("clip.mov");
        const QString out = folder + QLatin1Char('/') + fileName;
        // The file the run writes over: the output, the end of its link,
        // or the file mounted in its place.
        QString written = out;
        if (c.way == Way::Link) {
            written = elsewhere + "/target.mov";
            ASSERT_TRUE(QFile::link(written, out));
        }
        if (c.way == Way::Mounted || c.way == Way::ReadOnlyFolder) {
            written = elsewhere + "/mounted.mov";
            QFile place(out);
            ASSERT_TRUE(place.open(QIODevice::WriteOnly));
        }
        ASSERT_TRUE(makeTestClip(written, 1.0));
        std::optional<MountedFile> mounted;
        if (c.way == Way::Mounted || c.way == Way::ReadOnlyFolder) {
            mounted.emplace(written, out, c.way == Way::ReadOnlyFolder);
            // Where no mount can be made, the move fails as it would
            // (and, in a read-only folder, so does a copy beside it).
            if (!mounted->isMounted()) {
                setKeepFaultForTesting([&folder, &c](KeepStep step, const QString& in) {
                    if (in != folder)
                        return 0;
                    return step == KeepStep::MoveAside ? EBUSY : c.way == Way::ReadOnlyFolder ? EROFS : 0;
                });
                written = out;
            }
        }
        QByteArray earlier;
        {
            QFile file(out);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            earlier = file.readAll();
        }
        ASSERT_FALSE(earlier.isEmpty());
        auto item = encodeItem(c.options + " -y " + quoteArg(out) + c.after, path("src.mp4"), out,
                               c.end == End::Success ? "00:00:02.00" : "00:00:30.00");
        BatchItems.append(item);
        auto engine = schedule(item);
        ReservationCleanUp cleanUp;
        if (c.end == End::Stop || c.end == End::Kill) {
            // The run has written a part of its new file over the name.
            ASSERT_TRUE(runUntil([&] { return item->Encoding_Progress > 0 && QFileInfo(out).size() > 0; }));
            EXPECT_NE(QFileInfo(out).size(), earlier.size());
        }
        if (c.end == End::Stop)
            engine->requestStop();
        if (c.end == End::Kill) {
            // The program dies with its ffmpeg: what it held in memory is
            // gone, its journal stays.
            forgetOutputReservations();
            const std::vector<ProcessInfo> children = ffmpegChildrenOf(QCoreApplication::applicationPid());
            ASSERT_EQ(children.size(), 1u);
            ASSERT_EQ(::kill(pid_t(children[0].pid), SIGKILL), 0);
        }
        engine.reset();
        ASSERT_TRUE(runUntil([&] { return ended(item); }));
        EXPECT_FALSE(item->failure.isSet() && c.end != End::Failure && c.end != End::Kill)
            << item->failure.reason().toStdString();
        if (c.end == End::Kill) {
            // The part the killed run wrote is still there until the next start.
            EXPECT_NE(QFileInfo(out).size(), earlier.size());
            cleanUp = openReservationJournal(journal);
            // Named as the program writes it: the end of the output's link.
            const QString named = c.way == Way::Link ? written : out;
            EXPECT_EQ(cleanUp.partialOutputs, QStringList{named});
            EXPECT_EQ(cleanUp.putBack, QStringList{named});
            EXPECT_TRUE(cleanUp.emptyReservations.isEmpty());
            EXPECT_TRUE(cleanUp.notPutBack.isEmpty());
            const QString message = reservationCleanUpMessage(cleanUp);
            EXPECT_EQ(message,
                      "Unfinished output files of jobs that were running (1):\n  " + QDir::toNativeSeparators(named)
                          + "\nEarlier files that the running jobs were writing over, back in their place (1):\n  "
                          + QDir::toNativeSeparators(named));
        }

        EXPECT_EQ(item->IsConverted, c.end == End::Success);
        const auto entries = [](const QString& in) {
            return QDir(in).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        };
        EXPECT_EQ(entries(folder), QStringList{fileName});
        EXPECT_EQ(entries(elsewhere), written == out ? QStringList{} : QStringList{QFileInfo(written).fileName()});
        EXPECT_TRUE(entries(path("kept")).isEmpty());
        if (c.way == Way::Link) {
            EXPECT_TRUE(QFileInfo(out).isSymLink());
        }
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray now = file.readAll();
        if (c.end == End::Success) {
            EXPECT_NE(now, earlier);
            const Probe p = probe(out);
            EXPECT_TRUE(p.ok && p.video);
            EXPECT_FALSE(p.audio); // the new file, not the earlier clip
            EXPECT_NEAR(p.duration, 2.0, 0.2);
        } else {
            EXPECT_TRUE(now == earlier) << "the earlier file is changed";
        }
        setKeepFaultForTesting({});
    }
    // Nothing is left to clean up after: a clean end takes the journal away.
    closeReservationJournal();
    EXPECT_FALSE(QFileInfo::exists(journal));
    EXPECT_EQ(batchScheduler().runningJobs(), 0);
}

// Two programs on one per-user folder, both writing over one output. The
// second (a child process of the test, killed with SIGKILL) keeps a
// journal of its own: while one of them writes over the file, the other's
// job is refused as it begins, and whichever is killed, the earlier file
// comes back byte for byte, at the other's next job or at the next start.
TEST_F(FfmpegJob, TwoProgramsOnOneFolderNeverLoseTheEarlierFile)
{
    prefs().PrefOverwriteFiles = true;
    ASSERT_TRUE(QDir().mkpath(path("data")));
    const QString journal = path("data/reservations.journal");
    const QString second = path("data/reservations-2.journal");
    ASSERT_FALSE(openReservationJournal(journal).any());
    const QString source = path("src.mp4");
    const QString out = path("clip.mov");
    ASSERT_TRUE(makeTestClip(source, 1.0));
    ASSERT_TRUE(makeTestClip(out, 1.0));
    const QByteArray earlier = bytesOf(out);
    ASSERT_FALSE(earlier.isEmpty());
    const QString refusal = "The output \"" + out
        + "\" was not written over: another Kestrova running on this "
          "computer is writing it.";
    const auto startOther = [&](QProcess& other) {
        other.setProcessChannelMode(QProcess::MergedChannels);
        other.start(QCoreApplication::applicationFilePath(),
                    childModeArguments(QStringLiteral("overwrite-until-killed"), {ffmpeg_, journal, source, out}));
        return waitForStart(other);
    };
    const auto killOwnRun = [&](const BatchItemPtr& item) {
        forgetOutputReservations();
        const std::vector<ProcessInfo> children = ffmpegChildrenOf(QCoreApplication::applicationPid());
        ASSERT_EQ(children.size(), 1u);
        ASSERT_EQ(::kill(pid_t(children[0].pid), SIGKILL), 0);
        ASSERT_TRUE(runUntil([&] { return ended(item); }));
    };
    const auto ownRun = [&] {
        auto item = encodeItem(endlessLineTo(out), source, out, "00:00:30.00");
        BatchItems.append(item);
        schedule(item);
        return item;
    };

    // The other program writes over it; this one's job is refused as it
    // begins, and the other's partial file is left as it is.
    QProcess other;
    ASSERT_TRUE(startOther(other));
    QByteArray said;
    ASSERT_TRUE(runUntil([&] {
        said += other.readAll();
        return said.contains("writing") || other.state() == QProcess::NotRunning;
    })) << said.toStdString();
    ASSERT_TRUE(said.contains("writing")) << said.toStdString();
    EXPECT_TRUE(QFileInfo::exists(second));
    const BatchItemPtr refused = ownRun();
    ASSERT_TRUE(runUntil([&] { return ended(refused); }));
    EXPECT_EQ(refused->failure.reason(), refusal);
    ASSERT_EQ(host.errorLogs.size(), 1u);
    EXPECT_TRUE(host.errorLogs[0].contains(refusal));
    EXPECT_NE(bytesOf(out), earlier);

    // The other is killed, its ffmpeg with it. This program's next job
    // finds what it left: the earlier file back, told; the job writes over
    // it, and this program is killed in turn: the next start puts it back.
    ASSERT_EQ(::kill(pid_t(other.processId()), SIGKILL), 0);
    ASSERT_TRUE(waitForEnd(other));
    const BatchItemPtr after = ownRun();
    ASSERT_TRUE(runUntil([&] { return after->Encoding_Progress > 0 && QFileInfo(out).size() > 0; }));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], otherProgramsCleanUpMessage([&] {
                  ReservationCleanUp told;
                  told.partialOutputs << out;
                  told.putBack << out;
                  return told;
              }()));
    EXPECT_FALSE(QFileInfo::exists(second));
    killOwnRun(after);
    JournalOpening next = openReservationJournal(journal);
    EXPECT_EQ(next.putBack, QStringList{out});
    EXPECT_TRUE(bytesOf(out) == earlier) << "the earlier file is changed";

    // The other way round: this program writes over it, the other one,
    // started meanwhile, is refused and ends; this one is killed.
    const BatchItemPtr mine = ownRun();
    ASSERT_TRUE(runUntil([&] { return mine->Encoding_Progress > 0 && QFileInfo(out).size() > 0; }));
    QProcess late;
    ASSERT_TRUE(startOther(late));
    ASSERT_TRUE(waitForEnd(late));
    EXPECT_EQ(late.exitCode(), 3);
    EXPECT_EQ(QString::fromLocal8Bit(late.readAll()).trimmed(), "refused: " + refusal);
    EXPECT_FALSE(QFileInfo::exists(second));
    killOwnRun(mine);
    next = openReservationJournal(journal);
    EXPECT_EQ(next.putBack, QStringList{out});
    EXPECT_TRUE(bytesOf(out) == earlier) << "the earlier file is changed";
    closeReservationJournal();
    EXPECT_EQ(QDir(path("data")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
    EXPECT_TRUE(QDir(dir_.path()).entryList({"*kestrova-kept*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
}

// A source that became something else than a file after it was added (a
// named pipe, a link to one, a socket) is refused as its job begins, with
// the reason, by the import's own rule: no ffmpeg waits in its open for
// ever, and the batch goes on with its next jobs.
TEST_F(FfmpegJob, ASourceThatIsNoLongerAFileIsRefusedAsItsJobBegins)
{
    prefs().PrefMaxBatchThreads = 0; // one job at a time
    struct Case {
        const char* name;
        const char* kind; // what it became ("": it stays a clip)
    };
    const std::vector<Case> cases{{"first", ""},
                                  {"piped", "a named pipe (FIFO)"},
                                  {"linked", "a named pipe (FIFO)"},
                                  {"socket", "a socket"},
                                  {"last", ""}};
    std::vector<BatchItemPtr> items;
    for (const Case& c : cases) {
        const QString source = path(QString::fromLatin1(c.name) + ".mp4");
        ASSERT_TRUE(makeTestClip(source, 1.0));
        const QString out = path(QString::fromLatin1(c.name) + ".mkv");
        const QString line = " -i " + quoteArg(source) + " -c:v libx264 -preset ultrafast -c:a aac -y " + quoteArg(out);
        items.push_back(encodeItem(line, source, out, "00:00:01.00"));
        BatchItems.append(items.back());
    }
    // Between the import and the start, something else in the sources'
    // places.
    ASSERT_TRUE(QFile::remove(path("piped.mp4")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("piped.mp4")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::remove(path("linked.mp4")));
    ASSERT_TRUE(QFile::link(path("piped.mp4"), path("linked.mp4")));
    ASSERT_TRUE(QFile::remove(path("socket.mp4")));
    BoundSocket socket(path("socket.mp4"));
    ASSERT_TRUE(socket.isBound());
    for (const BatchItemPtr& item : items)
        batchScheduler().queue(Job{item, item->plan, jobs::Encode{}});
    ASSERT_TRUE(runUntil(
        [&] {
            return std::all_of(items.begin(), items.end(),
                               [](const BatchItemPtr& item) { return item->status == StatusIdle && ended(item); });
        },
        120000));

    std::vector<QString> reasons;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const BatchItemPtr& item = items[i];
        if (*c.kind == 0) {
            EXPECT_TRUE(item->IsConverted) << item->EncodeTerminalOutput.right(600).toStdString();
            EXPECT_TRUE(probe(item->outputFile->path()).video);
            continue;
        }
        EXPECT_FALSE(item->IsConverted);
        const QString reason = QStringLiteral("The source \"%1.mp4\" is %2, not a file: the job was not started. "
                                              "Kestrova reads regular files only.")
                                   .arg(QLatin1String(c.name), QLatin1String(c.kind));
        EXPECT_EQ(item->failure.reason(), reason);
        reasons.push_back(reason);
        EXPECT_FALSE(QFileInfo::exists(item->outputFile->path()));
    }
    ASSERT_EQ(host.errorLogs.size(), reasons.size());
    for (size_t i = 0; i < reasons.size(); ++i)
        EXPECT_TRUE(host.errorLogs[i].contains(reasons[i])) << host.errorLogs[i].toStdString();
    EXPECT_EQ(fileKindAt(path("piped.mp4")).linkMode & S_IFMT, S_IFIFO);
    EXPECT_EQ(batchScheduler().runningJobs(), 0);
    EXPECT_TRUE(ffmpegChildrenOf(QCoreApplication::applicationPid()).empty());
}
