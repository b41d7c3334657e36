// A job whose output folder never answers again (a dead mount), stopped by
// the user or not: its ending waits there for ever. The window's close asks
// whether to quit anyway, and "Quit" ends the program as a quit signal
// does, within its time; the next start clears what a stopped job left in
// the folder. The program runs as a child of this test, whose file system
// holds its main thread's calls there too, as a dead mount holds every
// caller.

#include "app/application.h"
#include "app/dialogs.h"
#include "batch/batch_list.h"
#include "cmdline/encode_starter.h"
#include "engine/main_engine.h"
#include "media/import_driver.h"
#include "platform/network_status.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/preferences.h"
#include "prefs/working_folders.h"
#include "records/batch_item.h"
#include "records/general_record.h"
#include "support/printed_dialogs.h"
#include "support/stalling_file_system.h"
#include "support/test_support.h"
#include "ui/main/main_window.h"
#include "ui/main/main_window_startup.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <memory>
#include <optional>

namespace kestrova::test {
namespace {

// The child's messages are printed; its questions too, answered "Quit".
struct QuittingDialogs : PrintedDialogs {
    int question(QWidget* parent, const platform::ShownText& text, const platform::ShownText& explanation,
                 const QStringList& buttons, int defaultIndex, int cancelIndex) override
    {
        FakeDialogs::question(parent, text, explanation, buttons, defaultIndex, cancelIndex);
        say(QStringLiteral("question: ") + text.text());
        return int(buttons.indexOf(QStringLiteral("Quit")));
    }
};

// The program as it starts; with a source, once shown: the source encoded
// into the output folder, the folder held as the encode runs, the row's
// Stop, and once the stop has waited a while, the window's close.
class HeldStopStartup : public MainWindowStartup {
public:
    HeldStopStartup(QString source, QString out, bool stop)
        : m_source(std::move(source)), m_out(std::move(out)), m_stop(stop)
    {}

    void show() override
    {
        MainWindowStartup::show();
        if (m_source.isEmpty()) {
            say(QStringLiteral("ready"));
            return;
        }
        afterFirstFrame([this] { QTimer::singleShot(0, [this] { begin(); }); });
    }

private:
    void begin()
    {
        ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(findTool(QStringLiteral("ffmpeg")));
        workingFolders().OutputPath = makeFile(m_out);
        prefs().PrefShowPassthruWizard = false;
        ImportFilesToBatch({makeFile(m_source)});
        auto* poll = new QTimer(QCoreApplication::instance());
        auto clock = std::make_shared<QElapsedTimer>();
        QObject::connect(poll, &QTimer::timeout, [this, poll, clock] {
            const BatchItemPtr item = BatchItems.isEmpty() ? nullptr : BatchItems.at(0);
            if (m_step == 0 && item && !importIsRunning()) {
                // The source read at its own pace: the encode runs a while.
                item->general()->EncodeOption_Customdecodeoptions = QStringLiteral(" -re");
                StartItemEncoding(item);
                m_step = 1;
            } else if (m_step == 1 && item->status == StatusEncoding && item->Engine && QFileInfo(m_out).isDir()
                       && !QDir(m_out).isEmpty()) {
                say(QStringLiteral("encoding"));
                const QByteArray out = QFile::encodeName(m_out);
                stallingFileSystemWatch(out.constData());
                stallingFileSystemHoldMainThread(1);
                stallingFileSystemHold(1, 600000);
                if (m_stop)
                    item->Engine->requestStop(); // the row's Stop
                clock->start();
                m_step = 2;
            } else if (m_step == 2
                       && (item->StatusText.contains(QStringLiteral("does not answer")) || clock->elapsed() > 30000)) {
                say(QStringLiteral("stopped job: ") + item->StatusText);
                say(QStringLiteral("closing"));
                m_step = 3;
                MainWindow::instance().close();
            }
        });
        poll->start(50);
    }

    QString m_source;
    QString m_out;
    bool m_stop = false;
    int m_step = 0;
};

int heldStopProgram(int argc, char** argv)
{
    static platform::FakeNetworkStatus offline(false);
    platform::setNetworkStatusForTesting(&offline);
    static QuittingDialogs dialogs;
    setDialogsForTesting(&dialogs);
    HeldStopStartup window{argc > 4 ? QString::fromLocal8Bit(argv[2]) : QString(),
                           argc > 4 ? QString::fromLocal8Bit(argv[3]) : QString(),
                           argc > 4 && QByteArray(argv[4]) == "stop"};
    return runProgram(argc, argv, window);
}

const ChildMode heldStopMode("held-stop", &heldStopProgram);

class HeldStopQuitTest : public ::testing::TestWithParam<bool> {};

TEST_P(HeldStopQuitTest, TheCloseEndsAJobWhoseFolderNeverAnswersAndTheNextStartClearsWhatItLeft)
{
    const bool stopped = GetParam();
    if (findTool(QStringLiteral("ffmpeg")).isEmpty() || findTool(QStringLiteral("ffprobe")).isEmpty()) {
        GTEST_SKIP() << "ffmpeg and ffprobe are needed";
    }
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString source = home.filePath(QStringLiteral("clip.mp4"));
    // Long enough to be held as it encodes, short enough to end its run
    // while held where it is not stopped.
    ASSERT_TRUE(makeTestClip(source, 4));
    const QString out = home.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    const auto start = [&home](QProcess& program, const QStringList& arguments) {
        program.setProcessEnvironment(childProgramEnvironment(home.path()));
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QCoreApplication::applicationFilePath(),
                      childModeArguments(QStringLiteral("held-stop"), arguments));
        return waitForStart(program);
    };

    QProcess first;
    ASSERT_TRUE(start(first, {source, out, stopped ? QStringLiteral("stop") : QStringLiteral("run")}));
    QByteArray output;
    ASSERT_TRUE(waitForLine(first, "encoding", &output)) << output.toStdString();
    const std::optional<QString> row = waitForLine(first, "stopped job: ", &output);
    ASSERT_TRUE(row) << output.toStdString();
    EXPECT_TRUE(row->contains(QStringLiteral("does not answer"))) << row->toStdString();
    ASSERT_TRUE(waitForLine(first, "closing", &output)) << output.toStdString();
    qint64 gone = 0;
    const bool ended = waitForOwnEnd(first, &output, &gone);
    ASSERT_TRUE(ended) << "the close waits on the stopped job\n" << output.toStdString();
    EXPECT_TRUE(output.contains("question: A job waits on a folder that does not answer.")) << output.toStdString();
    EXPECT_FALSE(output.contains("message: Encoding is in progress")) << output.toStdString();
    EXPECT_LE(gone, patientMs(2000)) << output.toStdString();
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0) << "ended by its own way out, not by its deadline\n" << output.toStdString();
    EXPECT_FALSE(QDir(out).isEmpty()) << "the job's output is left for the next start";

    QProcess next;
    ASSERT_TRUE(start(next, {}));
    QByteArray nextOutput;
    ASSERT_TRUE(waitForLine(next, "ready", &nextOutput)) << nextOutput.toStdString();
    // A stopped job's output is unfinished: it goes.
    if (stopped) {
        EXPECT_TRUE(runEventsUntil([&] { return QDir(out).isEmpty(); }, 60000))
            << QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u' ').toStdString() << "\n"
            << nextOutput.toStdString();
    }
    ::kill(pid_t(next.processId()), SIGTERM);
    EXPECT_TRUE(waitForEnd(next));
}

INSTANTIATE_TEST_SUITE_P(Job, HeldStopQuitTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Stopped" : "EndingHeld");
                         });

} // namespace
} // namespace kestrova::test
