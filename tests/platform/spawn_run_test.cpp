// Short runs started beside the main thread: the program's merged output
// and exit code, a program that cannot be started told as such, a run
// killed at its bound or once its stop flag is raised, a bound of
// processor time that a waiting child does not reach, the priority of the
// starting thread taken by its child, a child started at the lowest
// priority (nice and disks) from its first step in every thread it runs,
// and a running child lowered once its flag rises, in every thread it runs.

#include "platform/spawn_run.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <linux/ioprio.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <thread>

namespace kestrova::test {
namespace {

const QString shell = QStringLiteral("/bin/sh");

TEST(SpawnRun, GivesTheMergedOutputAndTheExitCode)
{
    const platform::RunResult run = platform::spawnToEnd(
        shell, {QStringLiteral("-c"), QStringLiteral("echo out; echo err >&2; read x; exit 3")}, patientMs(30000));
    EXPECT_TRUE(run.started);
    EXPECT_FALSE(run.timedOut);
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, 3);
    // Its input is the null device: the read ends at once.
    EXPECT_EQ(run.output, QStringLiteral("out\nerr\n"));

    const platform::RunResult missing =
        platform::spawnToEnd(QStringLiteral("/nonexistent/ffmpeg"), {}, patientMs(30000));
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.errorMessage.isEmpty());
}

TEST(SpawnRun, AChildIsKilledAtItsBoundOrItsStop)
{
    // A child that spends processor time without end.
    const QStringList busy = {QStringLiteral("-c"), QStringLiteral("while :; do :; done")};
    for (const platform::RunBound bound : {platform::RunBound::Wall, platform::RunBound::ProcessorTime}) {
        const platform::RunResult run = platform::spawnToEnd(shell, busy, 200, nullptr, bound);
        EXPECT_TRUE(run.started);
        EXPECT_TRUE(run.timedOut);
        EXPECT_TRUE(run.crashed);
    }
    // One that waits, bounded by its processor time: it is let end.
    const platform::RunResult waiting =
        platform::spawnToEnd(shell, {QStringLiteral("-c"), QStringLiteral("sleep 0.3; echo woke")}, 100, nullptr,
                             platform::RunBound::ProcessorTime);
    EXPECT_FALSE(waiting.timedOut);
    EXPECT_EQ(waiting.output, QStringLiteral("woke\n"));

    std::atomic<bool> stop{false};
    std::jthread raise([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stop = true;
    });
    const platform::RunResult stopped = platform::spawnToEnd(shell, busy, -1, &stop);
    EXPECT_TRUE(stopped.timedOut);
}

TEST(SpawnRun, AChildRunsAtThePriorityOfItsThread)
{
    QString nice;
    std::jthread low([&nice] {
        platform::lowerThisThreadsPriority();
        // The 19th field of the child's own stat: its nice value.
        nice = platform::spawnToEnd(shell, {QStringLiteral("-c"), QStringLiteral("cut -d' ' -f19 /proc/self/stat")},
                                    patientMs(30000))
                   .output.trimmed();
    });
    low.join();
    EXPECT_EQ(nice, QStringLiteral("19"));
}

TEST(SpawnRun, ARunningChildIsLoweredOnceItsFlagRises)
{
    // The child tells its nice value, says it runs (a file), then waits
    // until it has been lowered.
    QTemporaryDir dir;
    const QString running = QDir(dir.path()).filePath(QStringLiteral("running"));
    const QString script = QStringLiteral("cut -d' ' -f19 /proc/$$/stat; : > \"$0\"; "
                                          "while [ \"$(cut -d' ' -f19 /proc/$$/stat)\" != 19 ]; do sleep 0.01; done; "
                                          "echo lowered");
    std::atomic<bool> stop{false};
    std::atomic<bool> lower{false};
    std::jthread raise([&] {
        QElapsedTimer waited;
        waited.start();
        while (!QFileInfo::exists(running) && waited.elapsed() < patientMs(30000))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        lower = true;
    });
    const platform::RunResult run = platform::spawnToEnd(shell, {QStringLiteral("-c"), script, running},
                                                         patientMs(30000), &stop, platform::RunBound::Wall, &lower);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.output, QString::number(::getpriority(PRIO_PROCESS, 0)) + QStringLiteral("\nlowered\n"));
}

// The nice values of the threads of the first child started by the thread
// `starter` of this process, by thread; empty while it has none.
std::map<QString, int> childThreadsNice(pid_t starter)
{
    QFile children(QStringLiteral("/proc/self/task/%1/children").arg(starter));
    if (!children.open(QIODevice::ReadOnly))
        return {};
    const QString child = QString::fromLatin1(children.readAll()).split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0);
    if (child.isEmpty())
        return {};
    std::map<QString, int> nice;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(child);
    for (const QString& thread : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks + QLatin1Char('/') + thread + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The fields after the name (in brackets): the 17th is the nice value.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 16)
            nice[thread] = fields[16].toInt();
    }
    return nice;
}

// The name of the program the first child of the thread `starter` runs
// (its starter's until its exec); empty while it has none.
QByteArray childProgram(pid_t starter)
{
    QFile children(QStringLiteral("/proc/self/task/%1/children").arg(starter));
    if (!children.open(QIODevice::ReadOnly))
        return {};
    const QString child = QString::fromLatin1(children.readAll()).split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0);
    QFile comm(QStringLiteral("/proc/%1/comm").arg(child));
    return !child.isEmpty() && comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed() : QByteArray();
}

// The I/O class of each thread of the first child of the thread `starter`
// (IOPRIO_CLASS_IDLE: 3), by thread.
std::map<QString, int> childThreadsIoClass(pid_t starter)
{
    std::map<QString, int> classes;
    for (const auto& [thread, nice] : childThreadsNice(starter)) {
        const long priority = ::syscall(SYS_ioprio_get, IOPRIO_WHO_PROCESS, thread.toInt());
        if (priority >= 0)
            classes[thread] = int(IOPRIO_PRIO_CLASS(priority));
    }
    return classes;
}

TEST(SpawnRun, AChildStartedAtTheLowestPriorityIsThereFromItsFirstStepInEveryThread)
{
    const int own = ::getpriority(PRIO_PROCESS, 0);
    // Its first step tells its nice value and I/O class: nothing could have
    // lowered it from outside yet.
    if (!QStandardPaths::findExecutable(QStringLiteral("ionice")).isEmpty()) {
        const platform::RunResult run = platform::spawnToEnd(
            shell, {QStringLiteral("-c"), QStringLiteral("echo $(cut -d' ' -f19 /proc/$$/stat) $(ionice -p $$)")},
            patientMs(30000), nullptr, platform::RunBound::Wall, nullptr, platform::RunPriority::Lowest);
        EXPECT_EQ(run.output, QStringLiteral("19 idle\n"));
    }
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    // An encode on threads of its own: every thread, each time it is looked
    // at, at nice 19 in the idle class.
    std::atomic<bool> stop{false};
    std::atomic<pid_t> starter{0};
    std::jthread run([&] {
        starter = pid_t(::syscall(SYS_gettid));
        platform::spawnToEnd(ffmpeg,
                             {QStringLiteral("-hide_banner"), QStringLiteral("-nostats"), QStringLiteral("-f"),
                              QStringLiteral("lavfi"), QStringLiteral("-i"),
                              QStringLiteral("testsrc=size=320x240:rate=25"), QStringLiteral("-c:v"),
                              QStringLiteral("libx264"), QStringLiteral("-threads"), QStringLiteral("4"),
                              QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")},
                             patientMs(60000), &stop, platform::RunBound::Wall, nullptr, platform::RunPriority::Lowest);
    });
    QElapsedTimer waited;
    waited.start();
    std::size_t most = 0;
    while (most < 3 && waited.elapsed() < patientMs(30000)) {
        // Once ffmpeg runs in the child (the exec done).
        if (starter == 0 || childProgram(starter) != "ffmpeg") {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        const std::map<QString, int> nice = childThreadsNice(starter);
        const std::map<QString, int> io = childThreadsIoClass(starter);
        for (const auto& [thread, value] : nice)
            EXPECT_EQ(value, 19) << "thread " << thread.toStdString();
        for (const auto& [thread, value] : io)
            EXPECT_EQ(value, IOPRIO_CLASS_IDLE) << "thread " << thread.toStdString();
        most = std::max(most, std::min(nice.size(), io.size()));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_GE(most, 3U);
    stop = true;
    // The starting thread keeps its own priority.
    EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), own);
}

TEST(SpawnRun, EveryThreadOfALoweredChildIsLowered)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    // An encode on threads of its own, until it is stopped.
    std::atomic<bool> stop{false};
    std::atomic<bool> lower{false};
    std::atomic<pid_t> starter{0};
    std::jthread run([&] {
        starter = pid_t(::syscall(SYS_gettid));
        platform::spawnToEnd(ffmpeg,
                             {QStringLiteral("-hide_banner"), QStringLiteral("-nostats"), QStringLiteral("-f"),
                              QStringLiteral("lavfi"), QStringLiteral("-i"),
                              QStringLiteral("testsrc=size=320x240:rate=25"), QStringLiteral("-c:v"),
                              QStringLiteral("libx264"), QStringLiteral("-threads"), QStringLiteral("4"),
                              QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")},
                             patientMs(60000), &stop, platform::RunBound::Wall, &lower);
    });
    const auto waitFor = [](const std::function<bool()>& done) {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < patientMs(30000))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return done();
    };
    // Once the encoder's threads run beside its first.
    EXPECT_TRUE(waitFor([&] { return starter != 0 && childThreadsNice(starter).size() >= 3; }));
    lower = true;
    const auto allLowered = [&] {
        const std::map<QString, int> nice = childThreadsNice(starter);
        return !nice.empty() && std::all_of(nice.begin(), nice.end(), [](const auto& t) { return t.second == 19; });
    };
    EXPECT_TRUE(waitFor(allLowered));
    stop = true;
}

} // namespace
} // namespace kestrova::test
