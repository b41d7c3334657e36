// An import while an encode runs: both go on from the one event loop.

#include "engine_fixture.h"

#include "batch/batch_list.h"
#include "media/import_driver.h"
#include "platform/command_text.h"
#include "platform/user_folders.h"
#include "prefs/ffmpeg_capabilities.h"
#include "support/test_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <optional>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// Milliseconds the system kept runnable work from running: the main
// thread's own wait for a processor, and the machine's stall time (any
// task waiting for a processor). Nothing when the kernel keeps neither.
std::optional<qint64> threadWaitMs()
{
    QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> fields = stat.readAll().simplified().split(' ');
    if (fields.size() < 2)
        return std::nullopt;
    return fields[1].toLongLong() / 1000000;
}

std::optional<qint64> machineStallMs()
{
    QFile pressure(QStringLiteral("/proc/pressure/cpu"));
    if (!pressure.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray some = pressure.readLine();
    const qsizetype total = some.indexOf("total=");
    if (!some.startsWith("some") || total < 0)
        return std::nullopt;
    return some.mid(total + 6).trimmed().toLongLong() / 1000;
}

// Measures the gaps between the ticks of a 20 ms timer; a gap counts
// against the program unless the system was the one holding it up (the
// thread waited for a processor, or the machine was saturated for most of
// the gap: other helpers' builds share it).
class TickWatch {
public:
    TickWatch()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        threadWait_ = threadWaitMs();
        stall_ = machineStallMs();
        sinceTick_.start();
        timer_.start(20);
    }
    void stop() { timer_.stop(); }
    qint64 ticks() const { return ticks_; }
    qint64 longestGap() const { return longest_; }

private:
    void tick()
    {
        ++ticks_;
        const qint64 wall = sinceTick_.restart();
        const std::optional<qint64> threadWait = threadWaitMs();
        const std::optional<qint64> stall = machineStallMs();
        qint64 gap = wall;
        if (threadWait && threadWait_)
            gap -= *threadWait - *threadWait_;
        if (stall && stall_ && (*stall - *stall_) * 2 >= wall)
            gap = 0;
        threadWait_ = threadWait;
        stall_ = stall;
        longest_ = std::max(longest_, gap);
    }

    QTimer timer_;
    QElapsedTimer sinceTick_;
    std::optional<qint64> threadWait_;
    std::optional<qint64> stall_;
    qint64 ticks_ = 0;
    qint64 longest_ = 0;
};

} // namespace

TEST_F(EngineTest, TheEventLoopAndARunningEncodeGoOnDuringAnImport)
{
    const QString ffmpeg = findTool(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        GTEST_SKIP() << "ffmpeg not found";
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(platform::ensureUserDataFolder());
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpeg);
    const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(makeTestClip(clip, 1.0));
    std::vector<File> files;
    for (int i = 0; i < 50; ++i) {
        const QString copy = dir.filePath(QStringLiteral("clip %1.mp4").arg(i, 2, 10, QLatin1Char('0')));
        ASSERT_TRUE(QFile::copy(clip, copy));
        files.push_back(makeFile(copy));
    }

    // An encode at its source's own pace.
    const QString out = dir.filePath(QStringLiteral("running.mp4"));
    auto job =
        makeJobItem(" -re -f lavfi -i testsrc=size=160x120:rate=25:duration=120 -c:v libx264 -preset ultrafast -y "
                        + platform::quoteArg(out),
                    QStringLiteral("00:02:00.00"));
    job->outputFile = makeFile(out);
    BatchItems.append(job);
    schedule(job);
    ASSERT_TRUE(runUntil([&] { return job->Encoding_Progress > 0; }));

    TickWatch watch;
    const double progressBefore = job->Encoding_Progress;
    watch.start();
    ImportFilesToBatch(files);
    ASSERT_TRUE(runUntil([] { return !importIsRunning(); }, 120000));
    watch.stop();
    // A quick import can end between two of ffmpeg's progress lines (one
    // each half second): the encode has gone on once the next one comes.
    runUntil([&] { return job->Encoding_Progress > progressBefore; }, 5000);
    const double progressAfter = job->Encoding_Progress;

    ASSERT_EQ(BatchItems.count(), 51);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(BatchItems.at(i + 1)->sourcePath->path(), files[size_t(i)]->path()) << i;
    EXPECT_GT(watch.ticks(), 0);
    EXPECT_LE(watch.longestGap(), 100) << watch.ticks() << " ticks";
    EXPECT_GT(progressAfter, progressBefore) << "the running encode went on";
    ASSERT_TRUE(job->IsConverting) << "the encode outlasts the import";

    job->Engine->requestStop();
    ASSERT_TRUE(runUntil([&] { return ended(job); }));
}
