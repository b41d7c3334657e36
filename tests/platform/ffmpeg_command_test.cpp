/*
 * Takes a quoted output name through the whole chain: quoteArg writes it into a command text,
 * splitCommandLineChecked cuts that text into arguments, and a runner starts ffmpeg with them. The
 * split is checked before the process starts, so a quoting mistake shows up apart from an ffmpeg
 * failure. Afterwards the folder listing proves the name, and ffprobe proves that the file holds
 * the requested picture size and length. Each parameter gets a fixture with its own temporary
 * folder, so the listing shows what that one run left behind.
 */
#include "platform/command_text.h"
#include "platform/process_runner.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using namespace kestrova::platform;

namespace {

// A command text as the builders write it, with an outside file name quoted
// into it, goes through the splitter to a real ffmpeg; the file that appears
// must be exactly the named one.
class FfmpegCommandText : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        ffmpeg_ = kestrova::test::findTool(QStringLiteral("ffmpeg"));
        ffprobe_ = kestrova::test::findTool(QStringLiteral("ffprobe"));
        // A skip raised in SetUp also keeps the test body from running, so a machine without the
        // tools reports a skip and not a failure.
        if (ffmpeg_.isEmpty() || ffprobe_.isEmpty()) {
            GTEST_SKIP() << "ffmpeg or ffprobe not found";
        }
        ASSERT_TRUE(dir_.isValid());
    }

    QString ffmpeg_;
    QString ffprobe_;
    QTemporaryDir dir_;
};

} // namespace

TEST_P(FfmpegCommandText, HostileOutputNameIsOneArgument)
{
    const QString name = QString::fromUtf8(GetParam());
    const QString target = dir_.path() + u'/' + name;
    const QString text =
        QStringLiteral("-hide_banner -nostdin -y  -f lavfi -i testsrc=size=160x120:rate=25:duration=1 -t 1 ")
        + quoteArg(target);
    const SplitResult split = splitCommandLineChecked(text);
    ASSERT_TRUE(split.balanced);
    // The quoted target ends the text, so it must come back as the last argument; a cut at a blank
    // inside the name would leave just its tail here.
    ASSERT_EQ(split.args.last(), target);

    QProcessRunner runner;
    QString output;
    // Both results start out as failures, so a finished signal that never arrives cannot pass for
    // a good run.
    bool crashed = true;
    int exitCode = -1;
    QObject::connect(&runner, &ProcessRunner::outputReceived, [&](const QString& chunk) { output += chunk; });
    QObject::connect(&runner, &ProcessRunner::finished, [&](int code, bool didCrash) {
        exitCode = code;
        crashed = didCrash;
    });
    runner.start(ffmpeg_, split.args);
    ASSERT_TRUE(kestrova::test::waitPatiently([&](int ms) { return runner.waitForFinished(ms); }, 120000))
        << output.toStdString();
    ASSERT_FALSE(crashed);
    ASSERT_EQ(exitCode, 0) << output.toStdString();

    // Hidden entries count too: a name that was split or altered would show up as a different or
    // an additional entry.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{name});

    const RunResult probe =
        runToEnd(ffprobe_,
                 {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width,height:format=duration",
                  "-of", "default=noprint_wrappers=1", target},
                 60000);
    ASSERT_TRUE(probe.started);
    ASSERT_EQ(probe.exitCode, 0) << probe.output.toStdString();
    EXPECT_TRUE(probe.output.contains(QStringLiteral("width=160"))) << probe.output.toStdString();
    EXPECT_TRUE(probe.output.contains(QStringLiteral("height=120"))) << probe.output.toStdString();
    const qsizetype at = probe.output.indexOf(QStringLiteral("duration="));
    ASSERT_GE(at, 0) << probe.output.toStdString();
    // Skips the 9 characters of "duration=" and reads to the end of that line, so
    // "duration=1.000000" gives 1.0. Text that is no number converts to 0 and fails the comparison
    // below.
    const double duration = probe.output.mid(at + 9).section(u'\n', 0, 0).trimmed().toDouble();
    EXPECT_NEAR(duration, 1.0, 0.1) << probe.output.toStdString();
}

// The names carry closing quotes with an option between them, shell substitutions, a line break,
// backslashes, a tab, a wildcard and UTF-8 bytes. Each ends in .mkv because the command names no
// output format, which leaves ffmpeg to choose it by the extension.
INSTANTIATE_TEST_SUITE_P(Names, FfmpegCommandText,
                         ::testing::Values("a\" -y \"b $(id) ;x.mkv", "-leading dash\nnew line `id` & | \\ end\\.mkv",
                                           "caf\xC3\xA9 \t'single' ~ *.mkv"));
