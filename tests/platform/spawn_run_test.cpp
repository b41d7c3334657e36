// Short runs started beside the main thread: the program's merged output
// and exit code, a program that cannot be started told as such, a run
// killed at its bound or once its stop flag is raised, a bound of
// processor time that a waiting child does not reach, the priority of the
// starting thread taken by its child, and a running child lowered once its
// flag rises.

#include "platform/spawn_run.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <atomic>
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

} // namespace
} // namespace kestrova::test
