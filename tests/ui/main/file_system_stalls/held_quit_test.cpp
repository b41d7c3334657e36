// The program's end with a folder held (a share whose server went away):
// its work folder, with an item's work file still kept as the user quits,
// or an output's folder, with the output's reservation still there. What
// is in it is left where it is, the end waiting for no call on that folder,
// and the next start clears it once it runs. The program runs as a child
// of this test, whose file system holds its main thread's calls there too,
// as a dead mount holds every caller.

#include "app/application.h"
#include "app/dialogs.h"
#include "batch/batch_list.h"
#include "batch/output_reservations.h"
#include "engine/work_files.h"
#include "platform/command_text.h"
#include "platform/network_status.h"
#include "records/batch_item.h"
#include "support/printed_dialogs.h"
#include "support/stalling_file_system.h"
#include "support/test_support.h"
#include "ui/main/main_window.h"
#include "ui/main/main_window_startup.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <optional>

namespace kestrova::test {
namespace {

void startOffline()
{
    static platform::FakeNetworkStatus offline(false);
    platform::setNetworkStatusForTesting(&offline);
}

// What the run wrote into an output before the quit, in place of the
// earlier file kept aside.
const QByteArray kEarlier = "the earlier file";
const QByteArray kRunsPart = "the run's part";

// The file left in the held folder: an item's work file, an output's
// reservation, or the output a run writes over an earlier file.
QString heldFile(const QByteArray& what)
{
    const QString folder = QDir::home().filePath(QStringLiteral("out"));
    const QString output = folder + QStringLiteral("/clip.mkv");
    if (what == "reservation")
        return QDir().mkpath(folder) && createReservation(output) ? output : QString();
    if (what == "earlier file") {
        const auto write = [&output](const QByteArray& bytes) {
            QFile file(output);
            return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
        };
        BatchItem item;
        item.outputFile = makeFile(output);
        item.sourcePath = makeFile(QStringLiteral("/nowhere/source.mov"));
        item.plan.encodeLine = QStringLiteral(" -i /nowhere/source.mov -c copy -y ") + platform::quoteArg(output);
        if (!QDir().mkpath(folder) || !write(kEarlier) || noteOutputsBeingWritten(item, item.plan).refusal
            || !write(kRunsPart))
            return QString();
        return output;
    }
    auto item = std::make_shared<BatchItem>();
    BatchItems.append(item);
    const QString file = engine::newWorkFile(QStringLiteral("subtitlestream"), QStringLiteral(".ass"));
    engine::keepItemWorkFile(item, file);
    return file;
}

// The program as it starts; once shown, a file left in a folder, the
// folder held (the main thread's calls as well), and the user's quit.
class HeldWorkFolderStartup : public MainWindowStartup {
public:
    explicit HeldWorkFolderStartup(QByteArray leaves) : m_leaves(std::move(leaves)) {}

    void show() override
    {
        MainWindowStartup::show();
        if (m_leaves == "nothing") {
            say(QStringLiteral("ready"));
            return;
        }
        afterFirstFrame([leaves = m_leaves] {
            QTimer::singleShot(0, [leaves] {
                const QString file = heldFile(leaves);
                say(QStringLiteral("held file ") + file);
                const QByteArray work = QFile::encodeName(QFileInfo(file).absolutePath());
                stallingFileSystemWatch(work.constData());
                stallingFileSystemHoldMainThread(1);
                stallingFileSystemHold(1, 600000);
                say(QStringLiteral("quitting"));
                MainWindow::instance().quitProgram();
            });
        });
    }

private:
    QByteArray m_leaves; // "work file", "reservation", "earlier file" or "nothing"
};

int heldWorkFolderProgram(int argc, char** argv)
{
    startOffline();
    static PrintedDialogs dialogs;
    setDialogsForTesting(&dialogs);
    HeldWorkFolderStartup window{QByteArray(argv[2])};
    return runProgram(argc, argv, window);
}

const ChildMode heldWorkFolderMode("held-work-folder", &heldWorkFolderProgram);

class HeldQuitTest : public ::testing::TestWithParam<const char*> {
protected:
    void start(QProcess& program, const char* how)
    {
        program.setProcessEnvironment(childProgramEnvironment(home.path()));
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QCoreApplication::applicationFilePath(),
                      childModeArguments(QStringLiteral("held-work-folder"), {QLatin1String(how)}));
        ASSERT_TRUE(waitForStart(program));
    }

    QTemporaryDir home;
};

TEST_P(HeldQuitTest, AQuitWithAFolderHeldEndsInTimeAndTheNextStartClearsWhatItLeft)
{
    ASSERT_TRUE(home.isValid());
    QProcess first;
    start(first, GetParam());
    QByteArray output;
    const QString workFile = waitForLine(first, "held file ", &output).value_or(QString());
    ASSERT_FALSE(workFile.isEmpty()) << output.toStdString();
    ASSERT_TRUE(QFileInfo::exists(workFile));
    ASSERT_TRUE(waitForLine(first, "quitting", &output)) << output.toStdString();
    qint64 gone = 0;
    const bool ended = waitForOwnEnd(first, &output, &gone);
    ASSERT_TRUE(ended) << "the end waits on the held folder\n" << output.toStdString();
    EXPECT_LE(gone, patientMs(2000)) << output.toStdString();
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0) << output.toStdString();
    // Left for the next start, which clears it beside its window.
    EXPECT_TRUE(QFileInfo::exists(workFile));

    QProcess next;
    start(next, "nothing");
    QByteArray nextOutput;
    ASSERT_TRUE(waitForLine(next, "ready", &nextOutput)) << nextOutput.toStdString();
    const QByteArray left = GetParam();
    if (left == "earlier file") {
        // The earlier file takes its name back, and nothing of the run's or
        // of the program's stays beside it.
        const auto bytes = [&workFile] {
            QFile file(workFile);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        EXPECT_TRUE(runEventsUntil([&] { return bytes() == kEarlier; }, 60000)) << bytes().toStdString();
        EXPECT_EQ(
            QDir(QFileInfo(workFile).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("clip.mkv")});
    } else {
        // A work file goes with its folder.
        const QString cleared = left == "work file" ? QFileInfo(workFile).absolutePath() : workFile;
        EXPECT_TRUE(runEventsUntil([&] { return !QFileInfo::exists(cleared); }, 60000)) << cleared.toStdString();
    }
    ::kill(pid_t(next.processId()), SIGTERM);
    EXPECT_TRUE(waitForEnd(next));
}

INSTANTIATE_TEST_SUITE_P(Left, HeldQuitTest, ::testing::Values("work file", "reservation", "earlier file"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(QByteArray(info.param).replace(' ', "").constData());
                         });

} // namespace
} // namespace kestrova::test
