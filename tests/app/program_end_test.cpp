// The program asked to end from outside: gone within two seconds whatever
// window or message is open, and a watched file whose encode the end (or a
// kill) cut off is encoded at the next start, exactly once. The program runs
// as a child process of this test: the whole program with its real start-up,
// its watch folder on its own timers, and real ffmpeg.

#include "app/application.h"
#include "app/dialogs.h"
#include "app/fake_dialogs.h"
#include "app/messages.h"
#include "batch/batch_list.h"
#include "cmdline/encode_starter.h"
#include "ffmpeg/executables.h"
#include "media/import_driver.h"
#include "platform/network_status.h"
#include "platform/quit_signals.h"
#include "prefs/preferences.h"
#include "prefs/working_folders.h"
#include "records/batch_item.h"
#include "records/general_record.h"
#include "support/printed_dialogs.h"
#include "support/test_clip.h"
#include "support/test_support.h"
#include "tools/watch_folder_files.h"
#include "tools/watch_folders.h"
#include "ui/main/main_window.h"
#include "ui/main/main_window_startup.h"
#include "ui/prefs/window_preferences.h"
#include "ui/tools/window_make_iso.h"
#include "ui/tools/window_watch_folder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <sys/types.h>
#include <thread>
#include <unistd.h>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// The desktop's dialogs, but for the save dialog, which answers `path`.
struct ImageNameDialogs : DesktopDialogs {
    std::optional<QString> saveFileName(QWidget*, const SaveFileRequest&) override { return path; }
    QString path;
};

void startOffline()
{
    static platform::FakeNetworkStatus offline(false);
    platform::setNetworkStatusForTesting(&offline);
}

// ---------------------------------------------------------------- the watched file

// The program watching `in` with the MP4 preset, its outputs going to
// `out`. Until it is ended from outside, or, with `untilEncoded`, until a
// file the folder sent has been encoded: it then quits as the user does.
class WatchingStartup : public MainWindowStartup {
public:
    WatchingStartup(QString in, QString out, bool untilEncoded)
        : m_in(std::move(in)), m_out(std::move(out)), m_untilEncoded(untilEncoded)
    {}

    void show() override
    {
        MainWindowStartup::show();
        registerFFmpegExecutable(findTool(QStringLiteral("ffmpeg")), QStringLiteral("ffmpeg"));
        workingFolders().OutputPath = makeFile(m_out);
        prefs().PrefShowPassthruWizard = false;
        WindowWatchFolderNew& watch = WindowWatchFolderNew::instance();
        WatchFolderController& folders = watch.controller();
        // The first run adds the folder; the next finds it in its list.
        if (folders.WatchFolder.empty()) {
            // Kept with its preset once its first listing has answered,
            // before the test is told that the folder is watched.
            folders.addFolder(m_in);
            folders.WatchFolder[0]->WatchFolderPreset = QStringLiteral("MP4 Container [.mp4]");
        }
        runEventsUntil([&folders] { return !folders.looking(); }, 60000);
        watch.CheckBoxEnableWatchFolder->setChecked(true);
        say(QStringLiteral("watching"));
        if (!m_untilEncoded)
            return;
        auto* poll = new QTimer(QCoreApplication::instance());
        QObject::connect(poll, &QTimer::timeout, [poll] {
            for (const BatchItemPtr& item : BatchItems) {
                if (item->fromWatchFolder && item->IsConverted) {
                    poll->stop();
                    MainWindow::instance().quitProgram();
                }
            }
        });
        poll->start(100);
    }

private:
    QString m_in;
    QString m_out;
    bool m_untilEncoded;
};

int watchFolder(int argc, char** argv)
{
    startOffline();
    static PrintedDialogs dialogs;
    setDialogsForTesting(&dialogs);
    WatchingStartup window(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                           QByteArray(argv[4]) == "until-encoded");
    return runProgram(argc, argv, window);
}

const ChildMode watchMode("watch-folder", &watchFolder);

// The program as it starts, with nothing to do: "ready" once it is shown.
class IdleStartup : public MainWindowStartup {
public:
    void show() override
    {
        MainWindowStartup::show();
        say(QStringLiteral("ready"));
    }
};

int idleProgram(int argc, char** argv)
{
    startOffline();
    static PrintedDialogs dialogs;
    setDialogsForTesting(&dialogs);
    IdleStartup window;
    return runProgram(argc, argv, window);
}

const ChildMode idleMode("idle", &idleProgram);

// ---------------------------------------------------------------- the windows

// The program with one kind of window or message open; "ready" is written
// once it stands (a message: once it waits for its answer).
class WindowStartup : public MainWindowStartup {
public:
    WindowStartup(QString kind, QString folder, QString ffmpeg)
        : m_kind(std::move(kind)), m_folder(std::move(folder)), m_ffmpeg(std::move(ffmpeg))
    {}

    void show() override
    {
        MainWindowStartup::show();
        registerFFmpegExecutable(m_ffmpeg, QStringLiteral("ffmpeg"));
        workingFolders().OutputPath = makeFile(m_folder);
        prefs().PrefShowPassthruWizard = false;
        afterFirstFrame([this] { QTimer::singleShot(0, [this] { openWindow(); }); });
    }

private:
    // "ready" once a modal window waits, or at once for a window that does
    // not wait.
    void readyWhenModal()
    {
        auto* poll = new QTimer(QCoreApplication::instance());
        QObject::connect(poll, &QTimer::timeout, [poll] {
            if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
                poll->stop();
                say(QStringLiteral("ready"));
            }
        });
        poll->start(20);
    }

    // A batch item of the clip in the folder, imported as the user does.
    void importClip(const std::function<void()>& then)
    {
        ImportFilesToBatch({makeFile(m_folder + QStringLiteral("/clip.mp4"))});
        auto* poll = new QTimer(QCoreApplication::instance());
        QObject::connect(poll, &QTimer::timeout, [poll, then] {
            if (importIsRunning() || BatchItems.isEmpty())
                return;
            poll->stop();
            then();
        });
        poll->start(20);
    }

    void openWindow()
    {
        MainWindow& main = MainWindow::instance();
        if (m_kind == QLatin1String("main")) {
            say(QStringLiteral("ready"));
        } else if (m_kind == QLatin1String("message")) {
            readyWhenModal();
            showMessageBox(QStringLiteral("A message that waits for its answer."), QString(), &main);
        } else if (m_kind == QLatin1String("question")) {
            readyWhenModal();
            dialogs().question(&main, QStringLiteral("Go on?"), QString(),
                               {QStringLiteral("Yes"), QStringLiteral("No")}, 0, 1);
        } else if (m_kind == QLatin1String("popup menu")) {
            readyWhenModal();
            QMenu menu;
            menu.addAction(QStringLiteral("One"));
            menu.addAction(QStringLiteral("Two"));
            dialogs().popupMenu(menu, main.mapToGlobal(QPoint(100, 100)));
        } else if (m_kind == QLatin1String("file dialog")) {
            readyWhenModal();
            dialogs().chooseFiles(&main, m_folder, QStringLiteral("Add Files"), QString(), true);
        } else if (m_kind == QLatin1String("preferences")) {
            WindowPreferences::instance().show();
            say(QStringLiteral("ready"));
        } else if (m_kind == QLatin1String("watch folders")) {
            WindowWatchFolderNew& watch = WindowWatchFolderNew::instance();
            watch.controller().addFolder(m_folder + QStringLiteral("/watched"));
            runEventsUntil([&watch] { return !watch.controller().looking(); }, 60000);
            watch.CheckBoxEnableWatchFolder->setChecked(true);
            watch.show();
            say(QStringLiteral("ready"));
        } else if (m_kind == QLatin1String("dvd without its tools")) {
            // The DVD window's Start, with dvdauthor and genisoimage not on
            // the path: its message waits over the window.
            importClip([this] {
                // The save dialog answers the image's name; the message is the desktop's.
                static ImageNameDialogs imageName;
                imageName.path = m_folder + QStringLiteral("/disc.iso");
                setDialogsForTesting(&imageName);
                WindowMakeISO& iso = WindowMakeISO::instance();
                iso.show();
                iso.NextButton_Action();
                readyWhenModal();
                iso.StartButton_Action();
            });
        } else if (m_kind == QLatin1String("encoding and a message")) {
            importClip([this, &main] {
                BatchItems.at(0)->general()->EncodeOption_Customdecodeoptions =
                    QStringLiteral(" -re -nostats -loglevel quiet");
                StartItemEncoding(BatchItems.at(0));
                auto* poll = new QTimer(QCoreApplication::instance());
                QObject::connect(poll, &QTimer::timeout, [this, poll, &main] {
                    if (!BatchItems.at(0)->IsConverting)
                        return;
                    poll->stop();
                    readyWhenModal();
                    showMessageBox(QStringLiteral("A message over the encode."), QString(), &main);
                });
                poll->start(20);
            });
        }
    }

    QString m_kind;
    QString m_folder;
    QString m_ffmpeg;
};

int openWindows(int argc, char** argv)
{
    startOffline();
    WindowStartup window(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                         QString::fromLocal8Bit(argv[4]));
    return runProgram(argc, argv, window);
}

const ChildMode windowsMode("open-windows", &openWindows);

// ---------------------------------------------------------------- a stuck main thread

// The program encoding the first of the clips in `in` (one job at a time,
// at the clips' own pace), the others queued, their outputs in `out`
// reserved: "ready" once the first run has written a part of its output.
// Its main thread then holds up in a step that does not end, as one on a
// hung disk, or given no processor, would.
class StuckStartup : public MainWindowStartup {
public:
    StuckStartup(QString in, QString out) : m_in(std::move(in)), m_out(std::move(out)) {}

    void show() override
    {
        MainWindowStartup::show();
        registerFFmpegExecutable(findTool(QStringLiteral("ffmpeg")), QStringLiteral("ffmpeg"));
        workingFolders().OutputPath = makeFile(m_out);
        prefs().PrefShowPassthruWizard = false;
        prefs().PrefMaxBatchThreads = 0;
        std::vector<File> clips;
        for (const QString& name : QDir(m_in).entryList(QDir::Files, QDir::Name))
            clips.push_back(makeFile(m_in + QLatin1Char('/') + name));
        const size_t count = clips.size();
        ImportFilesToBatch(std::move(clips));
        auto* poll = new QTimer(QCoreApplication::instance());
        QObject::connect(poll, &QTimer::timeout, [poll, count, started = false]() mutable {
            if (!started) {
                if (importIsRunning() || size_t(BatchItems.count()) < count)
                    return;
                started = true;
                for (const BatchItemPtr& item : BatchItems) {
                    item->general()->EncodeOption_Customdecodeoptions = QStringLiteral(" -re -nostats -loglevel quiet");
                    StartItemEncoding(item);
                }
                return;
            }
            const File& output = BatchItems.at(0)->outputFile;
            if (!BatchItems.at(0)->IsConverting || !output || QFileInfo(output->path()).size() == 0)
                return;
            poll->stop();
            say(QStringLiteral("ready"));
            QTimer::singleShot(0, [] {
                for (;;)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            });
        });
        poll->start(20);
    }

private:
    QString m_in;
    QString m_out;
};

int stuckEncoding(int argc, char** argv)
{
    startOffline();
    static PrintedDialogs dialogs;
    setDialogsForTesting(&dialogs);
    StuckStartup window(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    return runProgram(argc, argv, window);
}

const ChildMode stuckMode("stuck-encoding", &stuckEncoding);

// ---------------------------------------------------------------- the test side

class ProgramEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (findTool(QStringLiteral("ffmpeg")).isEmpty() || findTool(QStringLiteral("ffprobe")).isEmpty()) {
            GTEST_SKIP() << "ffmpeg is not installed";
        }
        ASSERT_TRUE(dir.isValid());
        for (const char* name : {"home", "in", "out", "nothing"})
            QDir(dir.path()).mkpath(QLatin1String(name));
    }

    QString path(const QString& name) const { return dir.filePath(name); }
    QString userFile(const char* name) const
    {
        return path(QStringLiteral("home/.local/share/Kestrova/")) + QLatin1String(name);
    }

    // The program's environment: its own home, and, with `withoutTools`, a
    // path on which no program is found.
    QProcessEnvironment environment(bool withoutTools = false) const
    {
        QProcessEnvironment env = childProgramEnvironment(path(QStringLiteral("home")));
        if (withoutTools)
            env.insert(QStringLiteral("PATH"), path(QStringLiteral("nothing")));
        return env;
    }

    void start(QProcess& program, const QString& mode, const QStringList& arguments, bool withoutTools = false)
    {
        program.setProcessEnvironment(environment(withoutTools));
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QCoreApplication::applicationFilePath(), childModeArguments(mode, arguments));
        ASSERT_TRUE(waitForStart(program));
    }

    // Waits for a line of the program's output; what it wrote so far goes
    // to *output.
    static bool waitForLine(QProcess& program, const QByteArray& line, QByteArray* output, int timeoutMs)
    {
        return runEventsUntil(
                   [&] {
                       *output += program.readAll();
                       return output->split('\n').contains(line) || program.state() == QProcess::NotRunning;
                   },
                   timeoutMs)
            && output->split('\n').contains(line);
    }

    // Sends the signal; the time until the program has gone (-1: still
    // there after 10 s, on a quiet machine).
    static qint64 endWith(QProcess& program, int signal)
    {
        QElapsedTimer clock;
        clock.start();
        if (::kill(pid_t(program.processId()), signal) != 0)
            return -1;
        return waitForEnd(program, 10000) ? clock.elapsed() : -1;
    }

    std::vector<ProcessInfo> ffmpegWritingInto(const QString& folder) const
    {
        std::vector<ProcessInfo> found;
        for (const ProcessInfo& p : runningProcesses()) {
            if (p.name == QLatin1String("ffmpeg") && p.commandLine.contains(QFile::encodeName(folder)))
                found.push_back(p);
        }
        return found;
    }

    // A clip whose encode a signal can reliably cut off: ten thousand small
    // pictures take ffmpeg seconds even on a quiet machine, where forty
    // seconds at 25 a second were done before a loaded test saw them begin.
    static bool makeLongClip(const QString& file)
    {
        TestClip clip;
        clip.seconds = 100;
        clip.rate = 100;
        clip.videoCodec = QStringLiteral("mpeg4");
        return makeTestClip(file, clip);
    }

    // A watched file's encode cut off by `signal`, then the next start.
    void interruptAndStartAgain(int signal);

    QTemporaryDir dir;
};

void ProgramEndTest::interruptAndStartAgain(int signal)
{
    const QString clip = path(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(makeLongClip(clip));
    const QString in = path(QStringLiteral("in"));
    const QString out = path(QStringLiteral("out"));
    const QString watched = in + QStringLiteral("/clip.mp4");

    QProcess first;
    start(first, QStringLiteral("watch-folder"), {in, out, QStringLiteral("until-signal")});
    QByteArray output;
    ASSERT_TRUE(waitForLine(first, "watching", &output, 30000)) << output.toStdString();
    ASSERT_TRUE(QFile::copy(clip, watched));
    ASSERT_TRUE(runEventsUntil([&] { return !ffmpegWritingInto(out).empty(); }, 60000))
        << (output + first.readAll()).toStdString();
    const qint64 gone = endWith(first, signal);
    output += first.readAll();
    ASSERT_GE(gone, 0) << output.toStdString();
    if (signal != SIGKILL) {
        EXPECT_LE(gone, patientMs(2000)) << output.toStdString();
        EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(first.exitCode(), 0) << output.toStdString();
        EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList()) << "the partial output went";
        EXPECT_TRUE(
            fileBytes(userFile(WatchLogFileName))
                .contains((watched + QStringLiteral("\nInterrupted when Kestrova ended; taken again")).toUtf8()))
            << fileBytes(userFile(WatchLogFileName)).toStdString();
    }
    EXPECT_TRUE(runEventsUntil([&] { return ffmpegWritingInto(out).empty(); }, 2000));
    EXPECT_TRUE(fileBytes(userFile(WatchDataFileName)).contains(("Uploaded+++" + watched + "+++").toUtf8()))
        << fileBytes(userFile(WatchDataFileName)).toStdString();

    // The next start with watching enabled: the file is taken again and
    // encoded whole, once.
    QProcess next;
    start(next, QStringLiteral("watch-folder"), {in, out, QStringLiteral("until-encoded")});
    ASSERT_TRUE(waitForEnd(next, 120000));
    const QByteArray nextOutput = next.readAll();
    EXPECT_EQ(next.exitCode(), 0) << nextOutput.toStdString();
    const QStringList outputs = QDir(out).entryList(QDir::Files);
    ASSERT_EQ(outputs.size(), 1) << outputs.join(QLatin1Char(' ')).toStdString() << nextOutput.toStdString();
    EXPECT_NEAR(probedSeconds(out + QLatin1Char('/') + outputs[0]), probedSeconds(clip), 0.2);
    const QString log = QString::fromUtf8(fileBytes(userFile(WatchLogFileName)));
    EXPECT_EQ(log.count(watched + QStringLiteral("\nNot done when Kestrova last ended: taken again")), 1)
        << log.toStdString();
    EXPECT_EQ(log.count(watched + QStringLiteral("\nSent to Kestrova for encoding")), 2) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("\nEncoded to ")), 1) << log.toStdString();
    // Done, and known by its size and time as well as its name.
    EXPECT_TRUE(QString::fromUtf8(fileBytes(userFile(WatchDataFileName)))
                    .contains(QRegularExpression(QStringLiteral("Sent to Kestrova\\+\\+\\+")
                                                 + QRegularExpression::escape(watched) + QStringLiteral("\\+\\+\\+")
                                                 + QString::number(QFileInfo(watched).size())
                                                 + QStringLiteral(" t=[0-9]+ j=encoded\\+\\+\\+\r\r\n$"))))
        << fileBytes(userFile(WatchDataFileName)).toStdString();
    // After a kill the start tells so without a message that waits: the
    // folder is watched and the file encoded while the notice stands.
    const QString killNotice = QStringLiteral("Kestrova did not close normally last time.");
    EXPECT_EQ(nextOutput.count(("notice: " + killNotice).toUtf8()), signal == SIGKILL ? 1 : 0)
        << nextOutput.toStdString();
    EXPECT_FALSE(nextOutput.contains(("message: " + killNotice).toUtf8())) << nextOutput.toStdString();
}

} // namespace

TEST_F(ProgramEndTest, AWatchedEncodeTheEndStoppedIsDoneOnceAtTheNextStart)
{
    interruptAndStartAgain(SIGTERM);
}

TEST_F(ProgramEndTest, AWatchedEncodeCutOffByAKillIsDoneOnceAtTheNextStart)
{
    interruptAndStartAgain(SIGKILL);
}

// A file encoded in one run and written anew before the next: that run
// sends it again and is killed during the new encode. The start after it
// encodes the new content once, under a name of its own beside the output
// of the old content, which stays as it was, and leaves nothing of the
// cut-off run.
TEST_F(ProgramEndTest, ADoneFileSentAgainAndCutOffByAKillIsEncodedOnceBesideItsEarlierOutput)
{
    const QString shortClip = path(QStringLiteral("short.mp4"));
    const QString longClip = path(QStringLiteral("long.mp4"));
    ASSERT_TRUE(makeTestClip(shortClip, 1.0));
    ASSERT_TRUE(makeLongClip(longClip));
    const QString in = path(QStringLiteral("in"));
    const QString out = path(QStringLiteral("out"));
    const QString watched = in + QStringLiteral("/w083_fast.mp4");

    QProcess first;
    start(first, QStringLiteral("watch-folder"), {in, out, QStringLiteral("until-encoded")});
    QByteArray output;
    ASSERT_TRUE(waitForLine(first, "watching", &output, 30000)) << output.toStdString();
    ASSERT_TRUE(QFile::copy(shortClip, watched));
    ASSERT_TRUE(waitForEnd(first, 120000));
    ASSERT_EQ(QDir(out).entryList(QDir::Files), QStringList{QStringLiteral("w083_fast.mp4")})
        << (output + first.readAll()).toStdString();
    const QByteArray earlier = fileBytes(out + QStringLiteral("/w083_fast.mp4"));

    // Written anew while the program is closed.
    ASSERT_TRUE(QFile::remove(watched));
    ASSERT_TRUE(QFile::copy(longClip, watched));
    QProcess second;
    start(second, QStringLiteral("watch-folder"), {in, out, QStringLiteral("until-signal")});
    output.clear();
    ASSERT_TRUE(waitForLine(second, "watching", &output, 30000)) << output.toStdString();
    ASSERT_TRUE(runEventsUntil([&] { return !ffmpegWritingInto(out).empty(); }, 60000))
        << (output + second.readAll()).toStdString();
    ASSERT_GE(endWith(second, SIGKILL), 0);
    EXPECT_TRUE(runEventsUntil([&] { return ffmpegWritingInto(out).empty(); }, 30000));

    QProcess third;
    start(third, QStringLiteral("watch-folder"), {in, out, QStringLiteral("until-encoded")});
    ASSERT_TRUE(waitForEnd(third, 120000));
    const QByteArray thirdOutput = third.readAll();
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral("w083_fast-0.mp4"), QStringLiteral("w083_fast.mp4")}))
        << thirdOutput.toStdString();
    EXPECT_NEAR(probedSeconds(out + QStringLiteral("/w083_fast-0.mp4")), probedSeconds(longClip), 0.2);
    EXPECT_EQ(fileBytes(out + QStringLiteral("/w083_fast.mp4")), earlier) << "the earlier output as it was";
    const QString log = QString::fromUtf8(fileBytes(userFile(WatchLogFileName)));
    EXPECT_EQ(log.count(watched + QStringLiteral("\nSent to Kestrova for encoding")), 3) << log.toStdString();
    EXPECT_EQ(log.count(watched + QStringLiteral("\nChanged after it was sent: sent again\n")), 1) << log.toStdString();
}

// A program killed in the midst of a watched encode leaves its unfinished
// output and its journal; a second program running on the same per-user
// folder meanwhile finds them within seconds, removes that output (the
// very file the first made) and the journal, and tells so once, without
// waiting for an answer.
TEST_F(ProgramEndTest, AProgramRunningBesideOneThatDiedClearsAndTellsWhatItLeft)
{
    const QString clip = path(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(makeLongClip(clip));
    const QString in = path(QStringLiteral("in"));
    const QString out = path(QStringLiteral("out"));
    const QString journals = path(QStringLiteral("home/.local/share/Kestrova"));

    QProcess beside;
    start(beside, QStringLiteral("idle"), {});
    QByteArray besideOutput;
    ASSERT_TRUE(waitForLine(beside, "ready", &besideOutput, 60000)) << besideOutput.toStdString();

    QProcess dying;
    start(dying, QStringLiteral("watch-folder"), {in, out, QStringLiteral("until-signal")});
    QByteArray output;
    ASSERT_TRUE(waitForLine(dying, "watching", &output, 30000)) << output.toStdString();
    ASSERT_TRUE(QFile::copy(clip, in + QStringLiteral("/clip.mp4")));
    ASSERT_TRUE(runEventsUntil(
        [&] {
            const QFileInfoList written = QDir(out).entryInfoList(QDir::Files);
            return !ffmpegWritingInto(out).empty() && !written.isEmpty() && written.first().size() > 0;
        },
        60000))
        << (output + dying.readAll()).toStdString();
    // The program beside is held still while the other dies, so that what
    // the dead one left is seen before it is cleared (it looks every few
    // seconds, at any moment).
    ASSERT_EQ(::kill(pid_t(beside.processId()), SIGSTOP), 0);
    struct Resume {
        QProcess& program;
        ~Resume() { ::kill(pid_t(program.processId()), SIGCONT); }
    } resume{beside};
    ASSERT_GE(endWith(dying, SIGKILL), 0);
    ASSERT_TRUE(runEventsUntil([&] { return ffmpegWritingInto(out).empty(); }, 10000));
    const QStringList left = QDir(out).entryList(QDir::Files);
    ASSERT_EQ(left, QStringList{QStringLiteral("clip.mp4")}) << "the dead program's unfinished output";
    ASSERT_TRUE(QFileInfo::exists(journals + QStringLiteral("/reservations-2.journal")));
    ASSERT_EQ(::kill(pid_t(beside.processId()), SIGCONT), 0);

    // The program beside it clears it within a few seconds, and says so.
    const QByteArray told = "notice: Another Kestrova on this computer did not close normally.";
    EXPECT_TRUE(runEventsUntil(
        [&] {
            besideOutput += beside.readAll();
            return besideOutput.contains(told) && QDir(out).entryList(QDir::Files).isEmpty();
        },
        20000))
        << besideOutput.toStdString();
    EXPECT_EQ(besideOutput.count(told), 1) << besideOutput.toStdString();
    EXPECT_TRUE(besideOutput.contains(QDir::toNativeSeparators(out + QStringLiteral("/clip.mp4")).toUtf8()))
        << besideOutput.toStdString();
    EXPECT_FALSE(QFileInfo::exists(journals + QStringLiteral("/reservations-2.journal")));
    EXPECT_TRUE(QFileInfo::exists(journals + QStringLiteral("/reservations.journal"))) << "its own stays while it runs";
    ASSERT_GE(endWith(beside, SIGTERM), 0);
    EXPECT_EQ(beside.exitCode(), 0);
}

TEST_F(ProgramEndTest, TheProgramIsGoneWithinTwoSecondsWhateverWindowIsOpen)
{
    ASSERT_TRUE(makeTestClip(path(QStringLiteral("out/clip.mp4")), 30.0));
    struct Case {
        const char* kind;
        int signal;
        bool withoutTools;
    };
    const Case cases[] = {
        {"main", SIGTERM, false},
        {"message", SIGTERM, false},
        {"question", SIGINT, false},
        {"popup menu", SIGHUP, false},
        {"file dialog", SIGTERM, false},
        {"preferences", SIGHUP, false},
        {"watch folders", SIGINT, false},
        {"dvd without its tools", SIGTERM, true},
        {"dvd without its tools", SIGINT, true},
        {"dvd without its tools", SIGHUP, true},
        {"encoding and a message", SIGTERM, false},
    };
    QDir(path(QStringLiteral("out"))).mkpath(QStringLiteral("watched"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + ", signal " + std::to_string(c.signal));
        QFile::remove(userFile("kestrova5.ini"));
        QProcess program;
        start(program, QStringLiteral("open-windows"),
              {QLatin1String(c.kind), path(QStringLiteral("out")), findTool(QStringLiteral("ffmpeg"))}, c.withoutTools);
        QByteArray output;
        ASSERT_TRUE(waitForLine(program, "ready", &output, 60000)) << output.toStdString();
        const qint64 gone = endWith(program, c.signal);
        output += program.readAll();
        ASSERT_GE(gone, 0) << output.toStdString();
        EXPECT_LE(gone, patientMs(2000)) << output.toStdString();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << "ended by its own way out, not by the deadline\n" << output.toStdString();
        EXPECT_TRUE(QFile::exists(userFile("kestrova5.ini"))) << "the settings written";
        EXPECT_TRUE(runEventsUntil([&] { return ffmpegWritingInto(path(QStringLiteral("out"))).empty(); }, 2000))
            << "no ffmpeg left behind";
    }
}

// A quit signal while the main thread is held up for good, a run writing
// and two more reserved: the program ends by its deadline all the same,
// and the deadline's own thread removes what the end would have removed
// (the run's unfinished output and both reservations) before it ends the
// process. The next start finds nothing to put right.
TEST_F(ProgramEndTest, AQuitWhoseMainThreadIsStuckRemovesItsFilesAtTheDeadline)
{
    const QString clip = path(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(makeTestClip(clip, 30.0));
    const QString in = path(QStringLiteral("in"));
    const QString out = path(QStringLiteral("out"));
    for (const char* name : {"a.mp4", "b.mp4", "c.mp4"})
        ASSERT_TRUE(QFile::copy(clip, in + QLatin1Char('/') + QLatin1String(name)));

    QProcess program;
    start(program, QStringLiteral("stuck-encoding"), {in, out});
    QByteArray output;
    ASSERT_TRUE(waitForLine(program, "ready", &output, 60000)) << output.toStdString();
    ASSERT_EQ(QDir(out).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("a.mov"), QStringLiteral("b.mov"), QStringLiteral("c.mov")}));
    const qint64 gone = endWith(program, SIGTERM);
    output += program.readAll();
    ASSERT_GE(gone, 0) << output.toStdString();
    EXPECT_LE(gone, patientMs(2500)) << output.toStdString();
    EXPECT_EQ(program.exitCode(), platform::QuitSignals::EndedByDeadline) << output.toStdString();
    EXPECT_TRUE(output.contains("Kestrova did not end within its time: ended by its deadline, 3 unfinished or "
                                "reserved files removed"))
        << output.toStdString();
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_TRUE(runEventsUntil([&] { return ffmpegWritingInto(out).empty(); }, 2000)) << "no ffmpeg left behind";

    QProcess next;
    start(next, QStringLiteral("idle"), {});
    QByteArray nextOutput;
    ASSERT_TRUE(waitForLine(next, "ready", &nextOutput, 60000)) << nextOutput.toStdString();
    ASSERT_GE(endWith(next, SIGTERM), 0);
    nextOutput += next.readAll();
    EXPECT_FALSE(nextOutput.contains("notice:")) << nextOutput.toStdString();
    EXPECT_EQ(QDir(path(QStringLiteral("home/.local/share/Kestrova")))
                  .entryList({QStringLiteral("reservations*.journal")}, QDir::Files | QDir::Hidden),
              QStringList());
}
