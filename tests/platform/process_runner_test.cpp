#include "platform/fake_process_runner.h"
#include "platform/process_runner.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <sys/types.h>

using namespace kestrova::platform;

namespace {

// Collects what a runner reports.
struct Recorder {
    explicit Recorder(ProcessRunner& runner)
    {
        QObject::connect(&runner, &ProcessRunner::started, [this] { ++started; });
        QObject::connect(&runner, &ProcessRunner::outputReceived, [this](const QString& chunk) {
            output += chunk;
            chunks << chunk;
        });
        QObject::connect(&runner, &ProcessRunner::finished, [this](int code, bool didCrash) {
            ++finished;
            exitCode = code;
            crashed = didCrash;
        });
        QObject::connect(&runner, &ProcessRunner::startFailed, [this](const QString& message) {
            ++failed;
            failure = message;
        });
    }
    int started = 0;
    int finished = 0;
    int failed = 0;
    int exitCode = -1;
    bool crashed = false;
    QString output;
    QStringList chunks;
    QString failure;
};

QString requireTool(const char* name)
{
    return kestrova::test::findTool(QString::fromLatin1(name));
}

// Waits for the runner's process to end: quietMs on a quiet machine,
// longer on a busy one.
bool ends(ProcessRunner& runner, int quietMs = 30000)
{
    return kestrova::test::waitPatiently([&](int ms) { return runner.waitForFinished(ms); }, quietMs);
}

// Handles events until `done` holds or `ms` have passed (on a quiet
// machine; longer on a busy one); true when it holds.
bool handleEventsUntil(const std::function<bool()>& done, int ms = 30000)
{
    return kestrova::test::waitPatiently(
        [&](int left) {
            QElapsedTimer clock;
            clock.start();
            while (!done() && clock.elapsed() < left)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            return done();
        },
        ms);
}

} // namespace

TEST(QProcessRunner, InputReachesTheProcess)
{
    const QString cat = requireTool("cat");
    if (cat.isEmpty()) {
        GTEST_SKIP() << "cat not found";
    }
    QProcessRunner runner;
    Recorder rec(runner);
    runner.start(cat, {});
    runner.writeToStdin(QByteArray("hello \xC3\xA9\n"));
    runner.requestQuit();
    runner.closeStdin();
    ASSERT_TRUE(ends(runner));
    EXPECT_FALSE(runner.isRunning());
    EXPECT_EQ(rec.started, 1);
    EXPECT_EQ(rec.finished, 1);
    EXPECT_FALSE(rec.crashed);
    EXPECT_EQ(rec.exitCode, 0);
    EXPECT_EQ(rec.output, QString::fromUtf8("hello \xC3\xA9\nq"));
}

TEST(QProcessRunner, EnvironmentWorkingFolderAndExitCode)
{
    const QString sh = requireTool("sh");
    if (sh.isEmpty()) {
        GTEST_SKIP() << "sh not found";
    }
    // sh is the program under test here, given its script as one argument.
    QProcessEnvironment env;
    env.insert(QStringLiteral("KESTROVA_PROBE"), QStringLiteral("value with $(id) and \"quotes\""));
    QProcessRunner runner;
    Recorder rec(runner);
    runner.start(sh, {"-c", "printf '%s|' \"$KESTROVA_PROBE\"; pwd; printf 'err' >&2; exit 3"}, env,
                 QStringLiteral("/"));
    ASSERT_TRUE(ends(runner));
    EXPECT_EQ(rec.output, QStringLiteral("value with $(id) and \"quotes\"|/\nerr"));
    EXPECT_EQ(rec.exitCode, 3);
    EXPECT_FALSE(rec.crashed);
}

TEST(QProcessRunner, KillEndsOnlyItsOwnProcess)
{
    const QString cat = requireTool("cat");
    if (cat.isEmpty()) {
        GTEST_SKIP() << "cat not found";
    }
    QProcessRunner first;
    QProcessRunner second;
    Recorder firstRec(first);
    Recorder secondRec(second);
    first.start(cat, {});
    second.start(cat, {});
    // Both are up once they echo.
    first.writeToStdin("1\n");
    second.writeToStdin("2\n");
    while (firstRec.output.isEmpty() || secondRec.output.isEmpty()) {
        ASSERT_FALSE(first.waitForFinished(100));
        ASSERT_FALSE(second.waitForFinished(100));
    }
    first.kill();
    ASSERT_TRUE(ends(first));
    EXPECT_TRUE(firstRec.crashed);
    EXPECT_TRUE(second.isRunning());
    EXPECT_EQ(secondRec.finished, 0);
    // The survivor still works.
    second.writeToStdin("again\n");
    second.closeStdin();
    ASSERT_TRUE(ends(second));
    EXPECT_FALSE(secondRec.crashed);
    EXPECT_EQ(secondRec.exitCode, 0);
    EXPECT_EQ(secondRec.output, QStringLiteral("2\nagain\n"));
}

TEST(QProcessRunner, MissingProgramReportsStartFailure)
{
    for (const bool paced : {false, true}) {
        QProcessRunner runner;
        runner.setPacedOutput(paced);
        Recorder rec(runner);
        runner.start(QStringLiteral("/nonexistent/kestrova-no-such-program"), {"-version"});
        EXPECT_TRUE(ends(runner));
        EXPECT_FALSE(runner.isRunning());
        EXPECT_EQ(rec.failed, 1);
        EXPECT_FALSE(rec.failure.isEmpty());
        EXPECT_EQ(rec.started, 0);
        EXPECT_EQ(rec.finished, 0);
    }
}

TEST(QProcessRunner, PacedOutputComesWhenAskedAndWhollyByTheEnd)
{
    const QString sh = requireTool("sh");
    if (sh.isEmpty()) {
        GTEST_SKIP() << "sh not found";
    }
    QProcessRunner runner;
    runner.setPacedOutput(true);
    Recorder rec(runner);
    QElapsedTimer sinceStart;
    sinceStart.start();
    // Both channels, then a wait for a line on its input.
    runner.start(sh, {"-c", "printf 'out '; printf 'err ' >&2; read line; printf '%s' \"$line\""});
    // The event loop turns: nothing is read until the owner asks.
    QElapsedTimer turning;
    turning.start();
    while (turning.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // (A runner whose owner has not asked for a few seconds reads by itself.)
    if (sinceStart.elapsed() < 2000) {
        EXPECT_TRUE(rec.output.isEmpty()) << rec.output.toStdString();
    }
    EXPECT_TRUE(handleEventsUntil(
        [&] {
            runner.readWaiting();
            return rec.output == QStringLiteral("out err ");
        },
        60000));
    EXPECT_EQ(rec.output, QStringLiteral("out err "));
    runner.writeToStdin("last\n");
    runner.closeStdin();
    ASSERT_TRUE(ends(runner, 60000));
    EXPECT_EQ(rec.output, QStringLiteral("out err last"));
    EXPECT_EQ(rec.finished, 1);
    EXPECT_EQ(rec.exitCode, 0);
}

// Far more than a pipe holds, from a child that never waits: it ends
// whether its owner asks (here never) or waits for it.
TEST(QProcessRunner, PacedOutputNeverHoldsUpAChildThatWritesMuch)
{
    const QString seq = requireTool("seq");
    if (seq.isEmpty()) {
        GTEST_SKIP() << "seq not found";
    }
    constexpr int Last = 600000;
    qsizetype expected = 0;
    for (int n = 1; n <= Last; ++n)
        expected += QString::number(n).size() + 1;
    for (const bool waits : {false, true}) {
        QProcessRunner runner;
        runner.setPacedOutput(true);
        Recorder rec(runner);
        runner.start(seq, {"1", QString::number(Last)});
        if (waits) {
            ASSERT_TRUE(runner.waitForFinished(-1));
        } else {
            // Generous: nothing waits on it but this test.
            QElapsedTimer waited;
            waited.start();
            while (rec.finished == 0 && waited.elapsed() < 600000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        }
        ASSERT_EQ(rec.finished, 1) << "waits " << waits;
        EXPECT_EQ(rec.exitCode, 0);
        EXPECT_EQ(rec.output.size(), expected) << "waits " << waits;
        EXPECT_TRUE(rec.output.startsWith(QStringLiteral("1\n2\n3\n")));
        EXPECT_TRUE(rec.output.endsWith(QStringLiteral("\n599999\n600000\n")));
    }
}

TEST(RunToEnd, CollectsOutputAndReportsFailures)
{
    const QString sh = requireTool("sh");
    const QString sleep = requireTool("sleep");
    if (sh.isEmpty() || sleep.isEmpty()) {
        GTEST_SKIP() << "sh or sleep not found";
    }

    const RunResult ok = runToEnd(sh, {"-c", "echo out; echo err >&2; exit 4"}, 30000);
    EXPECT_TRUE(ok.started);
    EXPECT_FALSE(ok.timedOut);
    EXPECT_FALSE(ok.crashed);
    EXPECT_EQ(ok.exitCode, 4);
    EXPECT_EQ(ok.output, QStringLiteral("out\nerr\n"));

    // The input is closed, so a program reading it ends.
    const RunResult reader = runToEnd(requireTool("cat"), {}, 30000);
    EXPECT_TRUE(reader.started);
    EXPECT_FALSE(reader.timedOut);
    EXPECT_EQ(reader.exitCode, 0);

    const RunResult slow = runToEnd(sleep, {"60"}, 200);
    EXPECT_TRUE(slow.started);
    EXPECT_TRUE(slow.timedOut);
    EXPECT_TRUE(slow.crashed);

    const RunResult missing = runToEnd(QStringLiteral("/nonexistent/kestrova-no-such-program"), {}, 30000);
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.timedOut);
    EXPECT_FALSE(missing.errorMessage.isEmpty());
}

TEST(FakeProcessRunner, RecordsAndPlaysBackStepByStep)
{
    FakeScript script;
    script.playback = FakeScript::Playback::Manual;
    script.chunks = {QByteArray("frame=1 caf\xC3"), QByteArray("\xA9\r"), QByteArray("done\n")};
    script.exitCode = 7;
    FakeProcessRunner fake(script);
    Recorder rec(fake);
    QProcessEnvironment env;
    env.insert(QStringLiteral("X"), QStringLiteral("1"));
    fake.start(QStringLiteral("ffmpeg"), {"-i", "in.mkv"}, env, QStringLiteral("/work"));
    ASSERT_EQ(fake.log().starts.size(), 1);
    EXPECT_EQ(fake.log().starts[0].program, QStringLiteral("ffmpeg"));
    EXPECT_EQ(fake.log().starts[0].arguments, (QStringList{"-i", "in.mkv"}));
    EXPECT_EQ(fake.log().starts[0].environment, env);
    EXPECT_EQ(fake.log().starts[0].workingDirectory, QStringLiteral("/work"));
    EXPECT_EQ(rec.started, 1);
    EXPECT_TRUE(fake.isRunning());

    EXPECT_TRUE(fake.step());
    EXPECT_EQ(rec.chunks, QStringList{"frame=1 caf"});
    EXPECT_TRUE(fake.step());
    EXPECT_EQ(rec.chunks, (QStringList{"frame=1 caf", QString::fromUtf8("\xC3\xA9\r")}));
    fake.requestQuit();
    EXPECT_EQ(fake.log().stdinData(), QByteArray("q"));
    EXPECT_TRUE(fake.isRunning());
    fake.finish();
    EXPECT_EQ(rec.output, QString::fromUtf8("frame=1 caf\xC3\xA9\rdone\n"));
    EXPECT_EQ(rec.finished, 1);
    EXPECT_EQ(rec.exitCode, 7);
    EXPECT_FALSE(fake.isRunning());
    EXPECT_FALSE(fake.step());
}

TEST(FakeProcessRunner, StopFailureQuitAndHang)
{
    {
        FakeScript script;
        script.playback = FakeScript::Playback::Manual;
        script.chunks = {"a", "b"};
        FakeProcessRunner fake(script);
        Recorder rec(fake);
        fake.start("ffmpeg", {});
        fake.kill();
        EXPECT_EQ(fake.log().killCalls, 1);
        EXPECT_EQ(rec.finished, 1);
        EXPECT_TRUE(rec.crashed);
        EXPECT_TRUE(rec.output.isEmpty());
        fake.kill();
        EXPECT_EQ(rec.finished, 1);
    }
    {
        FakeScript script;
        script.failToStart = true;
        script.startFailureMessage = QStringLiteral("no such program");
        FakeProcessRunner fake(script);
        Recorder rec(fake);
        fake.start("missing", {});
        EXPECT_EQ(rec.failed, 1);
        EXPECT_EQ(rec.failure, QStringLiteral("no such program"));
        EXPECT_EQ(rec.started, 0);
        EXPECT_FALSE(fake.isRunning());
    }
    {
        FakeScript script;
        script.playback = FakeScript::Playback::Manual;
        script.finishOnQuit = true;
        script.chunks = {"tail\n"};
        FakeProcessRunner fake(script);
        Recorder rec(fake);
        fake.start("ffmpeg", {});
        fake.writeToStdin("x");
        EXPECT_TRUE(fake.isRunning());
        fake.requestQuit();
        EXPECT_FALSE(fake.isRunning());
        EXPECT_EQ(rec.output, QStringLiteral("tail\n"));
        EXPECT_FALSE(rec.crashed);
    }
    {
        FakeScript script;
        script.playback = FakeScript::Playback::Manual;
        script.hangs = true;
        FakeProcessRunner fake(script);
        fake.start("ffmpeg", {});
        EXPECT_FALSE(fake.waitForFinished(10));
        EXPECT_TRUE(fake.isRunning());
    }
}

TEST(ProcessRunnerFactory, FakesInstalledAndRestored)
{
    {
        FakeScript first;
        first.chunks = {"first output\n"};
        first.exitCode = 1;
        FakeScript hang;
        hang.playback = FakeScript::Playback::Manual;
        hang.hangs = true;
        FakeRunnerFactory factory;
        factory.enqueueScript(first);
        factory.enqueueScript(hang);

        const RunResult a = runToEnd(QStringLiteral("ffprobe"), {"-i", "x"}, 1000);
        EXPECT_TRUE(a.started);
        EXPECT_EQ(a.exitCode, 1);
        EXPECT_EQ(a.output, QStringLiteral("first output\n"));

        const RunResult b = runToEnd(QStringLiteral("ffmpeg"), {"-y"}, 1000);
        EXPECT_TRUE(b.timedOut);
        EXPECT_TRUE(b.crashed);

        // The default script applies once the queue is empty.
        std::unique_ptr<ProcessRunner> c = ProcessRunner::create();
        ASSERT_NE(dynamic_cast<FakeProcessRunner*>(c.get()), nullptr);
        EXPECT_EQ(factory.runner(2), c.get());
        c.reset();
        EXPECT_EQ(factory.runner(2), nullptr);

        ASSERT_EQ(factory.createdCount(), 3);
        ASSERT_EQ(factory.log(0)->starts.size(), 1);
        EXPECT_EQ(factory.log(0)->starts[0].program, QStringLiteral("ffprobe"));
        EXPECT_EQ(factory.log(0)->starts[0].arguments, (QStringList{"-i", "x"}));
        EXPECT_TRUE(factory.log(0)->stdinClosed);
        EXPECT_EQ(factory.log(1)->killCalls, 1);
        EXPECT_TRUE(factory.log(2)->starts.isEmpty());
    }
    std::unique_ptr<ProcessRunner> real = ProcessRunner::create();
    EXPECT_NE(dynamic_cast<QProcessRunner*>(real.get()), nullptr);
}

namespace {

// The child: starts, through the runner, a shell that ignores SIGTERM (as
// an ffmpeg finishing its file on SIGTERM stays up), prints that process's
// id and waits to be killed.
int startTermIgnoringChild(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const auto runner = kestrova::platform::ProcessRunner::create();
    QObject::connect(runner.get(), &kestrova::platform::ProcessRunner::outputReceived, [](const QString& chunk) {
        std::fputs(chunk.toLocal8Bit().constData(), stdout);
        std::fflush(stdout);
    });
    runner->start(QString::fromLocal8Bit(argv[2]), {"-c", "trap '' TERM; echo $$; exec sleep 30"});
    return app.exec();
}

const kestrova::test::ChildMode termIgnoringMode("start-term-ignoring-child", &startTermIgnoringChild);

bool processExists(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

// Gone, or a zombie nobody has reaped yet. A process reaped between the open
// and the read of its stat file reads as nothing: that is gone too.
bool processGone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return true;
    const QByteArray state = text.mid(close + 2, 1);
    return state == "Z" || state == "X";
}

} // namespace

// A program killed outright takes its children along at once, even one that
// would go on after SIGTERM: the death signal is SIGKILL.
TEST(QProcessRunner, AChildDiesAtOnceWithTheProgram)
{
    const QString sh = requireTool("sh");
    if (sh.isEmpty()) {
        GTEST_SKIP() << "sh not found";
    }
    QProcess program;
    program.start(QCoreApplication::applicationFilePath(),
                  kestrova::test::childModeArguments(QStringLiteral("start-term-ignoring-child"), {sh}));
    ASSERT_TRUE(kestrova::test::waitForStart(program));
    QByteArray out;
    while (!out.contains('\n')) {
        ASSERT_TRUE(kestrova::test::waitPatiently([&](int ms) { return program.waitForReadyRead(ms); }, 10000));
        out += program.readAllStandardOutput();
    }
    const qint64 child = out.trimmed().toLongLong();
    ASSERT_GT(child, 0);
    ASSERT_TRUE(processExists(child));
    ASSERT_EQ(::kill(pid_t(program.processId()), SIGKILL), 0);
    ASSERT_TRUE(kestrova::test::waitForEnd(program, 5000));
    QElapsedTimer clock;
    clock.start();
    const auto gone = [child] { return processGone(child); };
    while (!gone() && clock.elapsed() < kestrova::test::patientMs(500))
        QThread::msleep(10);
    EXPECT_TRUE(gone()) << "still running " << clock.elapsed() << " ms after the program died";
    if (!gone())
        ::kill(pid_t(child), SIGKILL);
}

namespace {

QString resultText(const RunResult& r)
{
    return QStringLiteral("started %1 timedOut %2 exit %3 crashed %4 output [%5] failed %6")
        .arg(r.started)
        .arg(r.timedOut)
        .arg(r.exitCode)
        .arg(r.crashed)
        .arg(r.output)
        .arg(!r.errorMessage.isEmpty());
}

} // namespace

// A run gives, on the main thread, what runToEnd gives for the same program:
// output of both channels, exit code, input closed, time-out, missing program.
TEST(AsyncRun, GivesWhatRunToEndGives)
{
    const QString sh = requireTool("sh");
    const QString sleep = requireTool("sleep");
    const QString cat = requireTool("cat");
    if (sh.isEmpty() || sleep.isEmpty() || cat.isEmpty()) {
        GTEST_SKIP() << "sh, sleep or cat not found";
    }
    struct Case {
        QString program;
        QStringList args;
        int timeoutMs;
    };
    const std::vector<Case> cases{
        {sh, {"-c", "echo out; echo err >&2; exit 4"}, 30000},
        {cat, {}, 30000},
        {sleep, {"60"}, 200},
        {QStringLiteral("/nonexistent/kestrova-no-such-program"), {}, 30000},
    };
    // All at once, each with its own result.
    std::vector<std::optional<RunResult>> results(cases.size());
    std::vector<std::unique_ptr<AsyncRun>> runs;
    bool onMainThread = true;
    for (size_t i = 0; i < cases.size(); ++i) {
        runs.push_back(std::make_unique<AsyncRun>(
            cases[i].program, cases[i].args, cases[i].timeoutMs, [&, i](const RunResult& result) {
                onMainThread &= QThread::currentThread() == QCoreApplication::instance()->thread();
                results[i] = result;
            }));
    }
    ASSERT_TRUE(handleEventsUntil(
        [&] { return std::all_of(results.begin(), results.end(), [](const auto& r) { return r.has_value(); }); }));
    EXPECT_TRUE(onMainThread);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].program.toStdString());
        EXPECT_EQ(resultText(*results[i]), resultText(runToEnd(cases[i].program, cases[i].args, cases[i].timeoutMs)));
    }
}

// The process starts and runs while the main thread is busy with something
// else: starting it holds no turn of the main thread.
TEST(AsyncRun, StartsWithoutATurnOfTheMainThread)
{
    const QString touch = requireTool("touch");
    if (touch.isEmpty()) {
        GTEST_SKIP() << "touch not found";
    }
    QTemporaryDir dir;
    const QString made = dir.path() + QStringLiteral("/made");
    std::optional<RunResult> result;
    AsyncRun run(touch, {made}, 30000, [&](const RunResult& r) { result = r; });
    // Looked for without a turn of the event loop.
    EXPECT_TRUE(kestrova::test::waitPatiently(
        [&](int ms) {
            QElapsedTimer clock;
            clock.start();
            while (!QFile::exists(made) && clock.elapsed() < ms)
                QThread::msleep(10);
            return QFile::exists(made);
        },
        10000));
    // The result still comes on a turn of the main thread.
    EXPECT_FALSE(result);
    ASSERT_TRUE(handleEventsUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(result->started);
    EXPECT_EQ(result->exitCode, 0);
}

// Destroying a run before its end kills its process and drops its result.
TEST(AsyncRun, DestroyedBeforeItsEndKillsItsProcess)
{
    const QString sh = requireTool("sh");
    if (sh.isEmpty()) {
        GTEST_SKIP() << "sh not found";
    }
    QTemporaryDir dir;
    const QString pidFile = dir.path() + QStringLiteral("/pid");
    bool delivered = false;
    auto run = std::make_unique<AsyncRun>(sh, QStringList{"-c", "echo $$ > '" + pidFile + "'; exec sleep 60"}, 120000,
                                          [&](const RunResult&) { delivered = true; });
    qint64 pid = 0;
    ASSERT_TRUE(handleEventsUntil([&] {
        QFile file(pidFile);
        if (file.open(QIODevice::ReadOnly))
            pid = file.readAll().trimmed().toLongLong();
        return pid > 0;
    }));
    ASSERT_TRUE(processExists(pid));
    run.reset();
    const auto gone = [pid] { return processGone(pid); };
    EXPECT_TRUE(handleEventsUntil(gone, 10000));
    if (!gone())
        ::kill(pid_t(pid), SIGKILL);
    handleEventsUntil([] { return false; }, 100);
    EXPECT_FALSE(delivered);
}

namespace {

// The state letter of a process ("R", "S", "T" stopped...), empty when it
// is gone.
QByteArray stateOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 ? QByteArray() : text.mid(close + 2, 1);
}

} // namespace

// A run bounded by its processor time: a child stopped past the bound's
// time (as one that waits its turn on a busy machine spends none) goes on
// to its end when let go on, where a bound of the time since the start
// kills it; one that spends processor time without end is killed at its
// bound, and one that stays stopped once it has spent none for its stall
// time.
TEST(AsyncRun, ABoundOfProcessorTimeLetsAChildWaitingItsTurnEnd)
{
    const QString sh = requireTool("sh");
    if (sh.isEmpty()) {
        GTEST_SKIP() << "sh not found";
    }
    const QString stopsItself = QStringLiteral("echo $$ > \"$0\"; kill -STOP $$; echo resumed");
    const QString spins = QStringLiteral("echo $$ > \"$0\"; while :; do :; done");
    struct Case {
        const char* what;
        QString script;
        RunLimit limit;
        bool letGoOn; // the stopped child is continued once the bound's time has passed
        bool timedOut;
    };
    const Case cases[] = {
        {"stopped, bounded by the clock", stopsItself, RunLimit(300), false, true},
        {"stopped, bounded by processor time", stopsItself, RunLimit::processorTime(300), true, false},
        {"spinning, bounded by processor time", spins, RunLimit::processorTime(300), false, true},
        {"stopped for good, bounded by processor time", stopsItself, RunLimit::processorTime(300, 1500), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString pidFile = dir.path() + QStringLiteral("/pid");
        std::optional<RunResult> result;
        QElapsedTimer sinceStart;
        sinceStart.start();
        AsyncRun run(sh, {QStringLiteral("-c"), c.script, pidFile}, c.limit, [&](const RunResult& r) { result = r; });
        if (c.letGoOn) {
            qint64 pid = 0;
            ASSERT_TRUE(handleEventsUntil([&] {
                QFile file(pidFile);
                if (file.open(QIODevice::ReadOnly))
                    pid = file.readAll().trimmed().toLongLong();
                return pid > 0;
            }));
            ASSERT_TRUE(handleEventsUntil([&] { return stateOf(pid) == "T"; }));
            // Three times the bound's time passes while it spends none.
            QElapsedTimer stopped;
            stopped.start();
            while (stopped.elapsed() < 3 * c.limit.ms && !result)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            EXPECT_FALSE(result) << "ended while it waited";
            ::kill(pid_t(pid), SIGCONT);
        }
        ASSERT_TRUE(handleEventsUntil([&] { return result.has_value(); }));
        EXPECT_EQ(result->timedOut, c.timedOut);
        EXPECT_EQ(result->crashed, c.timedOut);
        if (!c.timedOut) {
            EXPECT_EQ(result->exitCode, 0);
            EXPECT_EQ(result->output, QStringLiteral("resumed\n"));
        }
        if (c.limit.stalledMs < RunLimit::DefaultStalledMs) {
            EXPECT_GE(sinceStart.elapsed(), c.limit.stalledMs) << "ended before it had stalled for its time";
        }
    }
}
