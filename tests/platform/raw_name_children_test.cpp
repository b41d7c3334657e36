// Children given names whose bytes are not UTF-8 (a Latin-1 "café" from an
// old camera's card): the real runner and the measurement's runs hand
// each argument over as its very bytes, in either output mode, with the
// environment, working folder and signals as ever; ffprobe, ffmpeg and
// the check's decoder read such a clip by its name, ffmpeg writing its
// output under another; a program that is not there still fails to start
// as it does without such bytes.

#include "platform/exec_bytes.h"
#include "platform/native_names.h"
#include "platform/process_runner.h"
#include "platform/spawn_run.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace kestrova::test {
namespace {

using platform::nameOfNative;
using platform::nativeName;

// A name made of bytes, as the file system would give it.
QString raw(const char* bytes)
{
    return nameOfNative(QByteArray(bytes));
}

// The bytes as od prints them: " 63 61 66 e9".
QString hexOf(const QByteArray& bytes)
{
    QString hex;
    for (const char c : bytes)
        hex += QStringLiteral(" %1").arg(uint(uchar(c)), 2, 16, QLatin1Char('0'));
    return hex;
}

// Writes `text` into a new file named by `bytes`; false when it could not.
bool writeFileNamed(const QByteArray& bytes, const QByteArray& text)
{
    const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    return ::close(fd) == 0 && written;
}

// Files named by bytes, removed by them at the end of a test (before
// their folder goes).
struct RemovedAtEnd {
    std::vector<QByteArray> names;
    ~RemovedAtEnd()
    {
        for (const QByteArray& name : names)
            ::unlink(name.constData());
    }
};

struct ChildRun {
    bool started = false;
    int failed = 0;
    QString failure;
    int exitCode = -1;
    bool crashed = false;
    QString output;
};

// Runs `program` through a real runner to its end, its input `input`.
ChildRun runThroughRunner(const QString& program, const QStringList& arguments, bool paced,
                          const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                          const QString& workingDirectory = {}, const QByteArray& input = {})
{
    ChildRun run;
    platform::QProcessRunner runner;
    runner.setPacedOutput(paced);
    QObject::connect(&runner, &platform::ProcessRunner::started, [&] { run.started = true; });
    QObject::connect(&runner, &platform::ProcessRunner::outputReceived,
                     [&](const QString& chunk) { run.output += chunk; });
    QObject::connect(&runner, &platform::ProcessRunner::startFailed, [&](const QString& message) {
        ++run.failed;
        run.failure = message;
    });
    QObject::connect(&runner, &platform::ProcessRunner::finished, [&](int exitCode, bool crashed) {
        run.exitCode = exitCode;
        run.crashed = crashed;
    });
    runner.start(program, arguments, env, workingDirectory);
    if (!input.isEmpty())
        runner.writeToStdin(input);
    runner.closeStdin();
    EXPECT_TRUE(waitPatiently([&](int ms) { return runner.waitForFinished(ms); }, 30000));
    return run;
}

TEST(RawNameChildren, EveryArgumentReachesTheChildAsItsBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The child prints its first argument's bytes and a variable's, and
    // its working folder; the second argument is a file it reads.
    const QByteArray fileBytes = nativeName(dir.path()) + "/caf\xe9 \xff.txt";
    const RemovedAtEnd removed{{fileBytes}};
    ASSERT_TRUE(writeFileNamed(fileBytes, "inside\n"));
    const QString file = nameOfNative(fileBytes);
    const QString filter = raw("subtitles=caf\xe9.srt:force_style='Fontname=\xc3\xa9'");
    const QString script = QStringLiteral("printf %s \"$1\" | od -An -tx1 | tr -d '\\n'; echo;"
                                          "printf %s \"$KESTROVA_PROBE\" | od -An -tx1 | tr -d '\\n'; echo;"
                                          "cat \"$2\"; pwd");
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    env.insert(QStringLiteral("KESTROVA_PROBE"), raw("\xe9t\xe9"));
    for (const bool paced : {false, true}) {
        SCOPED_TRACE(paced ? "paced" : "as it comes");
        const ChildRun run = runThroughRunner(QStringLiteral("/bin/sh"), {"-c", script, "sh", filter, file}, paced, env,
                                              QStringLiteral("/"));
        EXPECT_TRUE(run.started);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.output, hexOf(nativeName(filter)) + '\n' + hexOf("\xe9t\xe9") + "\ninside\n/\n");
    }

    // Inherited, the environment is this program's own; an empty one is
    // empty, as QProcess has it.
    qputenv("KESTROVA_RAW_PROBE", "\xe9t\xe9 inherited");
    const QString printProbe = QStringLiteral("cat \"$1\"; printf %s \"$KESTROVA_RAW_PROBE\" | /usr/bin/od -An -tx1");
    const ChildRun inherited = runThroughRunner(QStringLiteral("/bin/sh"), {"-c", printProbe, "sh", file}, false,
                                                QProcessEnvironment(QProcessEnvironment::InheritFromParent));
    const ChildRun empty =
        runThroughRunner(QStringLiteral("/bin/sh"), {"-c", printProbe, "sh", file}, false, QProcessEnvironment());
    qunsetenv("KESTROVA_RAW_PROBE");
    EXPECT_EQ(inherited.output, "inside\n" + hexOf("\xe9t\xe9 inherited") + '\n');
    EXPECT_EQ(empty.output, QStringLiteral("inside\n"));

    // The system's environment as the runner's callers give it: a value
    // that is not UTF-8 keeps its bytes too.
    qputenv("KESTROVA_RAW_PROBE", "\xe9t\xe9");
    const ChildRun system = runThroughRunner(
        QStringLiteral("/bin/sh"), {"-c", "printf %s \"$KESTROVA_RAW_PROBE\" | od -An -tx1", "sh", file}, true);
    qunsetenv("KESTROVA_RAW_PROBE");
    EXPECT_EQ(system.output, hexOf("\xe9t\xe9") + '\n');

    // The measurement's runs likewise.
    const platform::RunResult spawned = platform::spawnToEnd(
        QStringLiteral("/bin/sh"),
        {"-c", "printf %s \"$1\" | od -An -tx1 | tr -d '\\n'; echo; cat \"$2\"", "sh", filter, file}, patientMs(30000));
    EXPECT_EQ(spawned.exitCode, 0);
    EXPECT_EQ(spawned.output, hexOf(nativeName(filter)) + "\ninside\n");
}

TEST(RawNameChildren, AChildStartedByItsBytesKeepsTheSignalsOfAnyOther)
{
    // SIGPIPE among them, here ignored by this program: a child writing
    // into a closed pipe ends.
    struct IgnoredPipeSignal {
        IgnoredPipeSignal() { before = std::signal(SIGPIPE, SIG_IGN); }
        ~IgnoredPipeSignal() { std::signal(SIGPIPE, before); }
        void (*before)(int) = nullptr;
    } ignored;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray fileBytes = nativeName(dir.path()) + "/caf\xe9";
    const RemovedAtEnd removed{{fileBytes}};
    ASSERT_TRUE(writeFileNamed(fileBytes, ""));
    const QString script = QStringLiteral("grep -E '^Sig(Ign|Blk)' /proc/self/status");
    for (const bool paced : {false, true}) {
        const ChildRun plain = runThroughRunner(QStringLiteral("/bin/sh"), {"-c", script, "sh", dir.path()}, paced);
        const ChildRun byBytes =
            runThroughRunner(QStringLiteral("/bin/sh"), {"-c", script, "sh", nameOfNative(fileBytes)}, paced);
        EXPECT_FALSE(plain.output.isEmpty());
        EXPECT_EQ(byBytes.output, plain.output);
    }
}

TEST(RawNameChildren, FfprobeFfmpegAndTheDecoderTakeALatin1NamedClip)
{
    const QString ffprobe = findTool(QStringLiteral("ffprobe"));
    if (ffprobe.isEmpty())
        GTEST_SKIP() << "ffprobe not found";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString made = dir.filePath(QStringLiteral("made.mkv"));
    ASSERT_TRUE(makeTestClip(made, 1.0, true));
    const QByteArray clipBytes = nativeName(dir.path()) + "/caf\xe9.mkv";
    const RemovedAtEnd removed{{clipBytes}};
    ASSERT_EQ(std::rename(nativeName(made).constData(), clipBytes.constData()), 0);
    const QString clip = nameOfNative(clipBytes);
    const QStringList probeArgs{"-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", clip};

    for (const bool paced : {false, true}) {
        const ChildRun run = runThroughRunner(ffprobe, probeArgs, paced);
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        EXPECT_EQ(run.output, QStringLiteral("video\naudio\n"));
    }
    const platform::RunResult spawned = platform::spawnToEnd(ffprobe, probeArgs, patientMs(30000));
    EXPECT_EQ(spawned.exitCode, 0) << spawned.output.toStdString();
    EXPECT_EQ(spawned.output, QStringLiteral("video\naudio\n"));

    // ffmpeg, paced as a job runs it, writes the output under its bytes.
    const QString ffmpeg = findTool(QStringLiteral("ffmpeg"));
    ASSERT_FALSE(ffmpeg.isEmpty());
    const QByteArray outputBytes = nativeName(dir.path()) + "/caf\xe9 (\xe9t\xe9).mp4";
    const RemovedAtEnd removedOutput{{outputBytes}};
    const ChildRun encode = runThroughRunner(
        ffmpeg, {"-nostdin", "-v", "error", "-i", clip, "-c:v", "mpeg4", "-c:a", "aac", nameOfNative(outputBytes)},
        true);
    EXPECT_EQ(encode.exitCode, 0) << encode.output.toStdString();
    EXPECT_EQ(::access(outputBytes.constData(), R_OK), 0);

    // The check's decoder, by its argument and by a request on its input.
    const QString decoder = QCoreApplication::applicationDirPath() + QStringLiteral("/kestrova-decode");
    const ChildRun keyFrame = runThroughRunner(decoder, {"--key-frame-before", "500000", clip}, false);
    EXPECT_EQ(keyFrame.exitCode, 0);
    EXPECT_TRUE(keyFrame.output.startsWith(QStringLiteral("{\"opened\":true,\"picture\":true")))
        << keyFrame.output.toStdString();
    const ChildRun decoded =
        runThroughRunner(decoder, {}, false, QProcessEnvironment::systemEnvironment(), {}, "7 p " + clipBytes + '\0');
    EXPECT_EQ(decoded.exitCode, 0);
    EXPECT_TRUE(decoded.output.startsWith(QStringLiteral("{\"serial\":7,\"opened\":true,\"error\":\"\",")))
        << decoded.output.toStdString();
    EXPECT_TRUE(decoded.output.contains(QStringLiteral("\"frames\":25,"))) << decoded.output.toStdString();
    const ChildRun decodedOutput =
        runThroughRunner(decoder, {}, false, QProcessEnvironment::systemEnvironment(), {}, "8 p " + outputBytes + '\0');
    EXPECT_TRUE(decodedOutput.output.startsWith(QStringLiteral("{\"serial\":8,\"opened\":true,\"error\":\"\",")))
        << decodedOutput.output.toStdString();
    EXPECT_TRUE(decodedOutput.output.contains(QStringLiteral("\"type\":\"video\"")));
    EXPECT_TRUE(decodedOutput.output.contains(QStringLiteral("\"frames\":25,"))) << decodedOutput.output.toStdString();
    EXPECT_TRUE(decodedOutput.output.contains(QStringLiteral("\"type\":\"audio\"")));
}

TEST(RawNameChildren, AMissingProgramStillFailsToStart)
{
    const ChildRun plain = runThroughRunner(QStringLiteral("/nonexistent/kestrova-no-such-program"), {"cafe"}, false);
    ASSERT_EQ(plain.failed, 1);
    struct Case {
        const char* name;
        QString program;
        QStringList arguments;
    };
    const std::vector<Case> cases{
        {"an argument", QStringLiteral("/nonexistent/kestrova-no-such-program"), {raw("caf\xe9")}},
        {"the program", raw("/nonexistent/kestrova-no-such-caf\xe9"), {}},
        {"a bare program", raw("kestrova-no-such-caf\xe9"), {raw("caf\xe9")}},
    };
    for (const Case& c : cases) {
        for (const bool paced : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (paced ? ", paced" : ""));
            const ChildRun run = runThroughRunner(c.program, c.arguments, paced);
            EXPECT_EQ(run.failed, 1);
            EXPECT_FALSE(run.started);
            EXPECT_EQ(run.failure, plain.failure);
        }
        const platform::RunResult spawned = platform::spawnToEnd(c.program, c.arguments, patientMs(30000));
        EXPECT_FALSE(spawned.started);
        EXPECT_FALSE(spawned.errorMessage.isEmpty());
    }
}

TEST(RawNameChildren, OnlyAStartWithBytesThatAreNotUtf8IsMadeByBytes)
{
    EXPECT_EQ(platform::nativeStartFor(QStringLiteral("/usr/bin/ffmpeg"), {QString::fromUtf8("caf\xc3\xa9.mkv")},
                                       QProcessEnvironment()),
              nullptr);
    const auto start = platform::nativeStartFor(QStringLiteral("sh"), {raw("caf\xe9.mkv")},
                                                QProcessEnvironment(QProcessEnvironment::InheritFromParent));
    ASSERT_NE(start, nullptr);
    // A bare name is found as QProcess finds it.
    EXPECT_EQ(start->path(), nativeName(QStandardPaths::findExecutable(QStringLiteral("sh"))));
    EXPECT_EQ(start->argv().size(), 2U);
    EXPECT_EQ(start->argv().at(1), QByteArray("caf\xe9.mkv"));
    EXPECT_EQ(start->argv().data()[2], nullptr);
    EXPECT_TRUE(start->inheritsEnvironment());
}

} // namespace
} // namespace kestrova::test
