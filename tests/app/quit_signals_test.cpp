// The program ended from outside while it encodes: SIGTERM takes the quit
// path (the job stopped as the user's Stop does, the settings written, exit
// 0), and even SIGKILL leaves no ffmpeg behind. The program runs as a child
// process of this test, the whole program with its real start-up.

#include "app/application.h"
#include "app/dialogs.h"
#include "app/fake_dialogs.h"
#include "batch/batch_list.h"
#include "batch/output_reservations.h"
#include "cmdline/encode_starter.h"
#include "ffmpeg/executables.h"
#include "media/import_driver.h"
#include "platform/network_status.h"
#include "platform/quit_signals.h"
#include "platform/user_folders.h"
#include "prefs/preferences.h"
#include "prefs/settings_file.h"
#include "prefs/working_folders.h"
#include "records/batch_item.h"
#include "records/general_record.h"
#include "support/test_support.h"
#include "ui/main/main_window_startup.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// The child's main window: once it is shown (the Open event done), the
// clip is imported and, when its item stands, encoded. With `rerun`, the
// clip (a damaged one) is encoded first as it is, and once its row is red
// with its output kept, encoded again.
class EncodingStartup : public MainWindowStartup {
public:
    EncodingStartup(QString clip, QString folder, bool overwrite, bool rerun)
        : clip(std::move(clip)), folder(std::move(folder)), overwrite(overwrite), rerun(rerun)
    {}

    void show() override
    {
        MainWindowStartup::show();
        registerFFmpegExecutable(findTool(QStringLiteral("ffmpeg")), QStringLiteral("ffmpeg"));
        workingFolders().OutputPath = makeFile(folder);
        prefs().PrefShowPassthruWizard = false;
        prefs().PrefOverwriteFiles = overwrite;
        ImportFilesToBatch({makeFile(clip)});
        auto* poll = new QTimer(QCoreApplication::instance());
        QObject::connect(poll, &QTimer::timeout, [this, poll] {
            if (importIsRunning() || BatchItems.isEmpty())
                return;
            const BatchItemPtr item = BatchItems.at(0);
            if (rerun) {
                if (item->IsConverting || item->status != StatusIdle)
                    return;
                if (!item->failure.isSet()) {
                    if (!failedRunStarted)
                        StartItemEncoding(item);
                    failedRunStarted = true;
                    return;
                }
                std::printf("kept: %s\n", QFile::encodeName(item->failure.keptOutput()).constData());
            }
            poll->stop();
            // At the clip's own pace, and silent: an ffmpeg that writes
            // nothing is not ended by a broken pipe when the program goes.
            item->general()->EncodeOption_Customdecodeoptions = QStringLiteral(" -re -nostats -loglevel quiet");
            // The output is named once the start's looks have answered, as
            // its job is queued.
            StartItemEncoding(item, [item](bool) {
                if (const File& output = item->outputFile)
                    std::printf("output: %s\n", QFile::encodeName(output->path()).constData());
                std::fflush(stdout);
            });
        });
        poll->start(20);
    }

private:
    QString clip;
    QString folder;
    bool overwrite;
    bool rerun;
    bool failedRunStarted = false;
};

// The child: the whole program, which imports the clip and encodes it at
// the clip's own pace until it is ended from outside.
int encodeUntilEnded(int argc, char** argv)
{
    static platform::FakeNetworkStatus offline(false);
    platform::setNetworkStatusForTesting(&offline);
    const QByteArray how = argc > 4 ? QByteArray(argv[4]) : QByteArray();
    // Killed the moment its output is made under its name, on a file
    // system without unnamed files (the file made before the journal names
    // its identity).
    if (how == "killed-reserving")
        setReservationSeamsForTesting({true,
                                       [](ReservationStep step) {
                                           if (step == ReservationStep::Made)
                                               ::raise(SIGKILL);
                                       },
                                       {},
                                       {},
                                       {}});
    EncodingStartup window(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), how == "overwrite",
                           how == "rerun");
    return runProgram(argc, argv, window);
}

const ChildMode encodeMode("encode-until-ended", &encodeUntilEnded);

// The child of a later start: the whole program, which starts, shows its
// first frame and quits; the messages it showed go to its output.
class QuittingStartup : public MainWindowStartup {
public:
    void show() override
    {
        MainWindowStartup::show();
        afterFirstFrame([] { QTimer::singleShot(300, [] { QCoreApplication::quit(); }); });
    }
};

int startAndQuit(int argc, char** argv)
{
    static platform::FakeNetworkStatus offline(false);
    platform::setNetworkStatusForTesting(&offline);
    static FakeDialogs dialogs;
    setDialogsForTesting(&dialogs);
    QuittingStartup window;
    const int code = runProgram(argc, argv, window);
    for (const QString& message : dialogs.messages)
        std::printf("message: %s\n", message.toLocal8Bit().constData());
    for (qsizetype i = 0; i < dialogs.passingMessages.size(); ++i) {
        std::printf("notice: %s\n", dialogs.passingMessages[i].toLocal8Bit().constData());
        if (!dialogs.passingExplanations.value(i).isEmpty())
            std::printf("explained: %s\n", dialogs.passingExplanations[i].toLocal8Bit().constData());
    }
    return code;
}

const ChildMode startMode("start-and-quit", &startAndQuit);

// The ffmpeg processes that write into `folder`, wherever their parent is.
std::vector<ProcessInfo> ffmpegWritingInto(const QString& folder)
{
    std::vector<ProcessInfo> found;
    for (const ProcessInfo& p : runningProcesses()) {
        if (p.name == QLatin1String("ffmpeg") && p.commandLine.contains(QFile::encodeName(folder)))
            found.push_back(p);
    }
    return found;
}

class QuitSignalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (findTool(QStringLiteral("ffmpeg")).isEmpty()) {
            GTEST_SKIP() << "ffmpeg is not installed";
        }
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("home"));
        QDir(dir.path()).mkpath(QStringLiteral("out"));
        ASSERT_TRUE(makeTestClip(dir.filePath(QStringLiteral("clip.mkv")), 30.0));
    }

    QProcessEnvironment programEnvironment() const
    {
        QProcessEnvironment env = childProgramEnvironment(dir.filePath(QStringLiteral("home")));
        return env;
    }

    // Starts the program (writing over earlier outputs with "overwrite",
    // running a red row again with "rerun") and waits until its ffmpeg
    // encodes `clip`.
    void startProgram(const QString& clip = QStringLiteral("clip.mkv"), const QString& how = {})
    {
        program.setProcessEnvironment(programEnvironment());
        program.setProcessChannelMode(QProcess::MergedChannels);
        QStringList arguments{dir.filePath(clip), out()};
        if (!how.isEmpty())
            arguments << how;
        program.start(QCoreApplication::applicationFilePath(),
                      childModeArguments(QStringLiteral("encode-until-ended"), arguments));
        ASSERT_TRUE(waitForStart(program));
        ASSERT_TRUE(runEventsUntil([&] { return !ffmpegWritingInto(out()).empty(); }, 30000))
            << program.readAll().toStdString();
        const std::vector<ProcessInfo> ffmpeg = ffmpegWritingInto(out());
        ASSERT_EQ(ffmpeg.size(), 1u);
        EXPECT_EQ(ffmpeg[0].parent, program.processId());
    }

    // A later start of the program, which starts, shows its first frame
    // and quits: what it told, a line each ("message: ", "notice: ",
    // "explained: ").
    QByteArray startAgain() const
    {
        QProcess next;
        next.setProcessEnvironment(programEnvironment());
        next.setProcessChannelMode(QProcess::MergedChannels);
        next.start(QCoreApplication::applicationFilePath(), childModeArguments(QStringLiteral("start-and-quit"), {}));
        EXPECT_TRUE(waitForEnd(next, 30000));
        const QByteArray log = next.readAll();
        EXPECT_EQ(next.exitCode(), 0) << log.toStdString();
        return log;
    }

    QString out() const { return dir.filePath(QStringLiteral("out")); }
    QString settingsFile() const { return dir.filePath(QStringLiteral("home/.local/share/Kestrova/kestrova5.ini")); }

    QTemporaryDir dir;
    QProcess program;
};

} // namespace

TEST_F(QuitSignalTest, TerminationStopsTheJobWritesTheSettingsAndExitsCleanly)
{
    startProgram();
    // Whatever the start wrote: the quit writes the file again.
    QFile::remove(settingsFile());
    ASSERT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(waitForEnd(program, 20000));
    const QByteArray log = program.readAll();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << log.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << log.toStdString();
    EXPECT_TRUE(ffmpegWritingInto(out()).empty());
    EXPECT_TRUE(QFile::exists(settingsFile()));
    // The stopped run's output went as after the user's Stop (the default
    // deletes it); no empty reservation is left either way.
    for (const QFileInfo& file : QDir(out()).entryInfoList(QDir::Files))
        EXPECT_GT(file.size(), 0) << file.fileName().toStdString();
}

// Killed as the start of an encode makes its output: the file stands empty
// under its name. The next start removes it (the journal named it first)
// and says so, and the encode after it writes under the source's own name,
// not a numbered one beside a file nobody wrote.
TEST_F(QuitSignalTest, AKillAsAnOutputIsMadeLeavesNoFileTheNextStartKeeps)
{
    QProcess killed;
    killed.setProcessEnvironment(programEnvironment());
    killed.setProcessChannelMode(QProcess::MergedChannels);
    killed.start(
        QCoreApplication::applicationFilePath(),
        childModeArguments(QStringLiteral("encode-until-ended"),
                           {dir.filePath(QStringLiteral("clip.mkv")), out(), QStringLiteral("killed-reserving")}));
    ASSERT_TRUE(waitForStart(killed));
    ASSERT_TRUE(waitForEnd(killed));
    EXPECT_EQ(killed.exitStatus(), QProcess::CrashExit) << killed.readAll().toStdString();
    const QString made = out() + QStringLiteral("/clip.mov");
    ASSERT_EQ(QDir(out()).entryList(QDir::Files), QStringList{QStringLiteral("clip.mov")});
    EXPECT_EQ(QFileInfo(made).size(), 0);

    const QByteArray log = startAgain();
    EXPECT_EQ(log.count("notice: "), 1) << log.toStdString();
    EXPECT_TRUE(log.contains("Empty output files reserved for jobs that never ran (1):\n  " + QFile::encodeName(made)))
        << log.toStdString();
    EXPECT_EQ(QDir(out()).entryList(QDir::Files), QStringList());

    startProgram();
    const QByteArray said = program.readAll();
    EXPECT_TRUE(said.contains("output: " + QFile::encodeName(made))) << said.toStdString();
    ASSERT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(waitForEnd(program, 20000));
}

TEST_F(QuitSignalTest, AKilledProgramTakesItsFFmpegAlong)
{
    startProgram();
    ASSERT_EQ(::kill(pid_t(program.processId()), SIGKILL), 0);
    ASSERT_TRUE(waitForEnd(program, 5000));
    // ffmpeg is killed with it, not left to finish its file.
    EXPECT_TRUE(runEventsUntil([&] { return ffmpegWritingInto(out()).empty(); }, 500));
    ASSERT_FALSE(QDir(out()).entryList(QDir::Files).isEmpty()) << "the partial output";

    // The next start removes the partial output and says so once.
    const QByteArray log = startAgain();
    // A notice that does not wait: nothing is held back by it.
    EXPECT_EQ(log.count("message: "), 0) << log.toStdString();
    EXPECT_EQ(log.count("notice: "), 1) << log.toStdString();
    EXPECT_TRUE(log.contains("notice: Kestrova did not close normally")) << log.toStdString();
    EXPECT_EQ(QDir(out()).entryList(QDir::Files), QStringList());
}

// The whole program, writing over an earlier output with "Always overwrite
// files", killed with SIGKILL mid-encode: the next start puts the earlier
// file back byte for byte and says so once. The output's name is of 245
// bytes (its kept name cut short), or a link to a file in another folder
// (the file kept, the link left as it is).
TEST_F(QuitSignalTest, AKilledProgramGivesTheEarlierFileBackAtTheNextStart)
{
    const auto bytesOf = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "a link to a file elsewhere" : "a 245-byte name");
        const QString base = link ? QStringLiteral("linked") : QString(241, QLatin1Char('n'));
        ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("clip.mkv")), dir.filePath(base + ".mkv")));
        const QString output = out() + QLatin1Char('/') + base + QStringLiteral(".mov");
        QString written = output;
        if (link) {
            ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("elsewhere"))));
            written = dir.filePath(QStringLiteral("elsewhere/target.mov"));
            ASSERT_TRUE(QFile::link(written, output));
        }
        ASSERT_TRUE(makeTestClip(written, 1.0));
        const QByteArray earlier = bytesOf(written);

        startProgram(base + ".mkv", QStringLiteral("overwrite"));
        QByteArray said = program.readAll();
        ASSERT_TRUE(runEventsUntil([&] {
            said += program.readAll();
            const qint64 size = QFileInfo(written).size();
            return size > 0 && size != earlier.size();
        })) << said.toStdString();
        EXPECT_TRUE(said.contains("output: " + QFile::encodeName(output))) << said.toStdString();
        ASSERT_EQ(::kill(pid_t(program.processId()), SIGKILL), 0);
        ASSERT_TRUE(waitForEnd(program, 5000));
        EXPECT_TRUE(runEventsUntil([&] { return ffmpegWritingInto(out()).empty(); }, 500));
        EXPECT_NE(bytesOf(written), earlier) << "the killed run's part";

        const QByteArray log = startAgain();
        EXPECT_EQ(log.count("notice: "), 1) << log.toStdString();
        EXPECT_TRUE(log.contains("notice: Kestrova did not close normally")) << log.toStdString();
        EXPECT_TRUE(log.contains("back in their place (1):\n  " + QFile::encodeName(written))) << log.toStdString();
        EXPECT_TRUE(bytesOf(written) == earlier) << "the earlier file is changed";
        EXPECT_EQ(QFileInfo(output).isSymLink(), link);
        EXPECT_TRUE(
            QDir(out()).entryList({QStringLiteral("*kestrova-kept*")}, QDir::AllEntries | QDir::Hidden).isEmpty());
        ASSERT_TRUE(QFile::remove(output));
        program.close();
    }
}

// The whole program running a red row again (a cut download, its output
// kept for the user), killed with SIGKILL mid-encode: the next start
// removes what the run wrote and puts the kept output back byte for byte,
// and says so once.
TEST_F(QuitSignalTest, AKilledRunOfARedRowGivesItsKeptOutputBackAtTheNextStart)
{
    const QString cut = dir.filePath(QStringLiteral("download.mkv"));
    {
        QFile whole(dir.filePath(QStringLiteral("clip.mkv")));
        QFile part(cut);
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly) && part.open(QIODevice::WriteOnly));
        part.write(whole.readAll().left(whole.size() / 2));
    }
    // Its first run fails (the file is cut); the second writes.
    startProgram(QStringLiteral("download.mkv"), QStringLiteral("rerun"));
    QByteArray said;
    const QString output = out() + QStringLiteral("/download.mov");
    const QString aside = out() + QStringLiteral("/.download.mov.kestrova-kept");
    ASSERT_TRUE(runEventsUntil([&] {
        said += program.readAll();
        return said.contains("output: ") && QFileInfo(aside).size() > 0 && QFileInfo(output).size() > 0;
    })) << said.toStdString();
    EXPECT_TRUE(said.contains("kept: " + QFile::encodeName(output) + "\noutput: " + QFile::encodeName(output)))
        << said.toStdString();
    const QByteArray kept = fileBytes(aside);
    ASSERT_EQ(::kill(pid_t(program.processId()), SIGKILL), 0);
    ASSERT_TRUE(program.waitForFinished(5000));
    EXPECT_TRUE(runEventsUntil([&] { return ffmpegWritingInto(out()).empty(); }, 500));
    EXPECT_NE(fileBytes(output), kept) << "the killed run's part";

    const QByteArray log = startAgain();
    EXPECT_EQ(log.count("notice: "), 1) << log.toStdString();
    EXPECT_TRUE(log.contains("back in their place (1):\n  " + QFile::encodeName(output))) << log.toStdString();
    EXPECT_EQ(fileBytes(output), kept) << "the kept output as it was";
    EXPECT_EQ(QDir(out()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("download.mov")});
}

// A journal that is no file (a named pipe in its place) is left as it is,
// and each start says once that its crash protection is off in that run.
TEST_F(QuitSignalTest, AJournalThatIsAPipeIsToldOnceAtEachStart)
{
    const QString data = dir.filePath(QStringLiteral("home/.local/share/Kestrova"));
    ASSERT_TRUE(QDir().mkpath(data));
    const QString journal = data + QStringLiteral("/reservations.journal");
    ASSERT_EQ(::mkfifo(QFile::encodeName(journal).constData(), 0600), 0);
    for (int start = 0; start < 2; ++start) {
        const QByteArray log = startAgain();
        EXPECT_EQ(log.count("message: "), 0) << log.toStdString();
        EXPECT_EQ(log.count("notice: "), 1) << log.toStdString();
        EXPECT_TRUE(log.contains("notice: Kestrova keeps no journal of its output files in this run: its crash "
                                 "protection is off."))
            << log.toStdString();
        EXPECT_TRUE(log.contains("explained: The journal could not be kept: " + QFile::encodeName(journal)
                                 + ": it is a named pipe, not a regular file."))
            << log.toStdString();
        struct ::stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(journal).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }
}

TEST(QuitSignals, TheHandlerOnlyPassesTheSignalOnToTheEventLoop)
{
    platform::QuitSignals& quit = platform::QuitSignals::install();
    ASSERT_TRUE(quit.isInstalled());
    std::vector<int> received;
    QObject::connect(&quit, &platform::QuitSignals::quitRequested, [&](int number) { received.push_back(number); });
    ::raise(SIGHUP);
    ::raise(SIGINT);
    EXPECT_TRUE(received.empty()) << "nothing runs inside the handler";
    ASSERT_TRUE(runEventsUntil([&] { return received.size() == 2; }, 5000));
    EXPECT_EQ(received, (std::vector<int>{SIGHUP, SIGINT}));
    quit.disconnect();
    // The test program itself goes on ending as usual.
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        std::signal(number, SIG_DFL);
}
