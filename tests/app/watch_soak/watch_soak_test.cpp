// Hundreds of clips moved at once into a watched folder, the whole program
// running as a child process of this test (its real start-up, its watch
// folder on its own timers, its import, scheduler and real ffmpeg, eight
// jobs at once): killed once some are done, asked to end with SIGTERM once
// more are, and started again until every clip is in. Every finished file
// is encoded once, across the kill too; after the signal nothing starts,
// nothing is left behind, and the next start reports no crash.

#include "app/application.h"
#include "app/fake_dialogs.h"
#include "batch/batch_list.h"
#include "batch/batch_state.h"
#include "batch/output_reservations.h"
#include "engine/batch_scheduler.h"
#include "engine/job_controller.h"
#include "ffmpeg/executables.h"
#include "media/import_driver.h"
#include "platform/network_status.h"
#include "platform/quit_signals.h"
#include "prefs/preferences.h"
#include "prefs/working_folders.h"
#include "records/batch_item.h"
#include "support/printed_dialogs.h"
#include "support/test_support.h"
#include "tools/watch_folder_files.h"
#include "tools/watch_folders.h"
#include "ui/main/main_window.h"
#include "ui/main/main_window_startup.h"
#include "ui/tools/window_watch_folder.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <csignal>
#include <memory>
#include <sys/types.h>
#include <thread>
#include <unistd.h>

using namespace kestrova;
using namespace kestrova::test;

namespace {

constexpr int kClips = 200;

// The program watching `in` with the MP4 preset, eight jobs at once, its
// outputs going to `out`. It writes "started <source>" as each job starts,
// "encoded <source>" once a watched file's encode is done (its row saved),
// and "quit asked" once a quit signal has come. With `untilDone` it quits
// as the user does once every file in `in` is encoded and nothing runs.
// With `killAtEnd` it kills itself as that many jobs' whole endings have
// begun, in the midst of the last one's (its file kept, its row not yet
// saved), writing "killed ending <source>" first. With `windowShown` the
// watch window stays open on the screen, as a user keeps it; a quit signal
// then also writes "import running" when the import still hands files
// over.
class WatchingStartup : public MainWindowStartup {
public:
    WatchingStartup(QString in, QString out, bool untilDone, int killAtEnd, bool windowShown)
        : m_in(std::move(in)), m_out(std::move(out)), m_untilDone(untilDone), m_killAtEnd(killAtEnd),
          m_windowShown(windowShown)
    {}

    void show() override
    {
        MainWindowStartup::show();
        registerFFmpegExecutable(findTool(QStringLiteral("ffmpeg")), QStringLiteral("ffmpeg"));
        workingFolders().OutputPath = makeFile(m_out);
        prefs().PrefShowPassthruWizard = false;
        prefs().PrefMaxBatchThreads = 7;
        prefs().PrefAfterFinished = 0;
        QObject::connect(&platform::QuitSignals::install(), &platform::QuitSignals::quitRequested, [] {
            if (importIsRunning())
                say(QStringLiteral("import running"));
            say(QStringLiteral("quit asked"));
        });
        QObject::connect(&batchScheduler().events(), &SchedulerEvents::jobStarted, [this](JobController* controller) {
            const BatchItemPtr item = controller->item();
            if (!item || !item->sourcePath)
                return;
            say(QStringLiteral("started ") + item->sourcePath->path());
            if (m_killAtEnd <= 0)
                return;
            const QString source = item->sourcePath->path();
            if (m_killAtEnd < 0)
                return;
            QObject::connect(controller, &JobController::ending, [this, source](bool converted) {
                if (converted && ++m_endings == m_killAtEnd) {
                    say(QStringLiteral("killed ending ") + source);
                    ::raise(SIGKILL);
                }
            });
        });
        if (m_killAtEnd < 0) {
            // Killed as the -killAtEnd'th output is kept, beside the window,
            // before its job's ending goes on on the window's thread.
            auto kept = std::make_shared<std::atomic<int>>(0);
            ReservationSeams seams;
            seams.kept = [this, kept](const QString& output) {
                if (++*kept == -m_killAtEnd) {
                    say(QStringLiteral("killed keeping ") + output);
                    ::raise(SIGKILL);
                }
            };
            setReservationSeamsForTesting(std::move(seams));
        }
        WindowWatchFolderNew& watch = WindowWatchFolderNew::instance();
        WatchFolderController& folders = watch.controller();
        if (folders.WatchFolder.empty()) {
            // Kept with its preset once its first listing has answered,
            // before the test is told that the folder is watched.
            folders.addFolder(m_in);
            folders.WatchFolder[0]->WatchFolderPreset = QStringLiteral("MP4 Container [.mp4]");
        }
        runEventsUntil([&folders] { return !folders.looking(); }, 60000);
        watch.CheckBoxEnableWatchFolder->setChecked(true);
        if (m_windowShown)
            watch.show();
        say(QStringLiteral("watching"));

        auto* poll = new QTimer(QCoreApplication::instance());
        // A job that a quit signal finds keeping its output ends converted
        // as the program goes, after the poll's last look.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [this] { tellEncoded(); });
        QObject::connect(poll, &QTimer::timeout, [this, poll] {
            tellEncoded();
            if (m_untilDone && everyFileDone()) {
                poll->stop();
                say(QStringLiteral("all done"));
                MainWindow::instance().quitProgram();
            }
        });
        poll->start(25);
    }

private:
    void tellEncoded()
    {
        for (const BatchItemPtr& item : BatchItems) {
            if (item->fromWatchFolder && item->IsConverted && !item->IsConverting && item->sourcePath
                && !m_told.contains(item.get())) {
                m_told.insert(item.get());
                say(QStringLiteral("encoded ") + item->sourcePath->path());
            }
        }
    }
    bool everyFileDone() const
    {
        if (importIsRunning() || AnyItemConvertingOrQueued())
            return false;
        const WatchFolderController& folders = WindowWatchFolderNew::instance().controller();
        QHash<QString, const PendingFile*> last;
        for (const PendingFile& row : folders.pendingFiles())
            last.insert(row.path, &row);
        const QStringList files = QDir(m_in).entryList(QDir::Files);
        for (const QString& name : files) {
            const PendingFile* row = last.value(m_in + QLatin1Char('/') + name);
            if (!row || row->status != QLatin1String(PendingSent) || row->job != PendingJob::Encoded)
                return false;
        }
        return !files.isEmpty();
    }

    QString m_in;
    QString m_out;
    bool m_untilDone;
    int m_killAtEnd;
    bool m_windowShown;
    int m_endings = 0;
    QSet<const BatchItem*> m_told;
};

int watchMany(int argc, char** argv)
{
    static platform::FakeNetworkStatus offline(false);
    platform::setNetworkStatusForTesting(&offline);
    static PrintedDialogs dialogs;
    setDialogsForTesting(&dialogs);
    // These runs hold the end by the program's own way out, also on a
    // machine busy with other tests where its threads cannot be put first
    // (no privilege to raise them). The deadline that ends it regardless is
    // held by the program-end tests; here it is late enough that only an end
    // that hangs meets it.
    setEndDeadlineForTesting(8000);
    WatchingStartup window(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                           QByteArray(argv[4]) == "until-done", QByteArray(argv[5]).toInt(),
                           argc > 6 && QByteArray(argv[6]) == "window-shown");
    return runProgram(argc, argv, window);
}

const ChildMode watchManyMode("watch-many", &watchMany);

// What one run of the program wrote, line by line.
struct RunLines {
    QByteArray text;
    QStringList started; // in order
    QStringList encoded; // in order
    int startedAfterQuit = 0;
    bool quitAsked = false;

    void take(const QByteArray& more)
    {
        text += more;
        started.clear();
        encoded.clear();
        startedAfterQuit = 0;
        quitAsked = false;
        for (const QByteArray& line : text.split('\n')) {
            const QString l = QString::fromLocal8Bit(line);
            if (l == QLatin1String("quit asked")) {
                quitAsked = true;
            } else if (l.startsWith(QLatin1String("started "))) {
                started << l.mid(8);
                if (quitAsked)
                    ++startedAfterQuit;
            } else if (l.startsWith(QLatin1String("encoded "))) {
                encoded << l.mid(8);
            }
        }
    }
    bool has(const QByteArray& line) const { return text.split('\n').contains(line); }
};

class WatchSoakTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (findTool(QStringLiteral("ffmpeg")).isEmpty() || findTool(QStringLiteral("ffprobe")).isEmpty()) {
            GTEST_SKIP() << "ffmpeg is not installed";
        }
        ASSERT_TRUE(dir.isValid());
        for (const char* name : {"home", "in", "out", "stage"})
            QDir(dir.path()).mkpath(QLatin1String(name));
    }

    QString path(const QString& name) const { return dir.filePath(name); }
    // `count` copies of `clip` in "stage", each named `prefix`, its number
    // (`digits` wide) and ".mp4"; their names, or none when a copy failed.
    QStringList stageCopies(const QString& clip, const char* prefix, int count, int digits) const
    {
        QStringList names;
        for (int i = 0; i < count; ++i) {
            names << QLatin1String(prefix) + QStringLiteral("%1.mp4").arg(i, digits, 10, QLatin1Char('0'));
            if (!QFile::copy(clip, path(QStringLiteral("stage/")) + names.back()))
                return {};
        }
        return names;
    }
    // The staged files renamed into "in" at once, as a file manager moves
    // them; false when one could not be.
    bool moveStagedIn(const QStringList& names) const
    {
        for (const QString& name : names) {
            if (::rename(QFile::encodeName(path(QStringLiteral("stage/")) + name),
                         QFile::encodeName(path(QStringLiteral("in/")) + name))
                != 0)
                return false;
        }
        return true;
    }
    QString userFolder() const { return path(QStringLiteral("home/.local/share/Kestrova")); }

    void start(QProcess& program, bool untilDone, int killAtEnd = 0, bool windowShown = false)
    {
        QProcessEnvironment env = childProgramEnvironment(path(QStringLiteral("home")));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(
            QCoreApplication::applicationFilePath(),
            childModeArguments(QStringLiteral("watch-many"),
                               {path(QStringLiteral("in")), path(QStringLiteral("out")),
                                untilDone ? QStringLiteral("until-done") : QStringLiteral("until-signal"),
                                QString::number(killAtEnd), windowShown ? QStringLiteral("window-shown") : QString()}));
        ASSERT_TRUE(waitForStart(program));
    }

    // A run with watching on that encodes what is left and ends by itself,
    // with exit code 0 and its word that all is done.
    void runToTheEnd(RunLines& lines)
    {
        QProcess program;
        start(program, true);
        ASSERT_TRUE(waitForEnd(program, 300000));
        lines.take(program.readAll());
        EXPECT_EQ(program.exitCode(), 0) << lines.text.data();
        ASSERT_TRUE(lines.has("all done")) << lines.text.data();
    }

    // A run that kills itself at `killAt` (see WatchingStartup) once the
    // staged `names` are moved in; `killed` gets what its line after
    // `said` names.
    void runUntilItKillsItself(int killAt, const QStringList& names, const QByteArray& said, RunLines& lines,
                               QString& killed)
    {
        QProcess program;
        start(program, false, killAt);
        ASSERT_TRUE(readUntil(
            program, lines, [&] { return lines.has("watching"); }, 30000))
            << lines.text.data();
        ASSERT_TRUE(moveStagedIn(names));
        ASSERT_TRUE(waitForEnd(program, 180000));
        lines.take(program.readAll());
        EXPECT_EQ(program.exitStatus(), QProcess::CrashExit) << lines.text.data();
        for (const QByteArray& line : lines.text.split('\n')) {
            if (line.startsWith(said))
                killed = QString::fromLocal8Bit(line.mid(said.size()));
        }
        ASSERT_FALSE(killed.isEmpty()) << lines.text.data();
    }

    // Reads the program's lines until `done` holds or it has ended.
    static bool readUntil(QProcess& program, RunLines& lines, const std::function<bool()>& done, int quietMs)
    {
        return runEventsUntil(
                   [&] {
                       lines.take(program.readAll());
                       return done() || program.state() == QProcess::NotRunning;
                   },
                   quietMs)
            && done();
    }

    // The journals the program keeps beside its settings.
    QStringList journals() const
    {
        return QDir(userFolder()).entryList({QStringLiteral("reservations*.journal")}, QDir::Files | QDir::Hidden);
    }
    // The outputs in "out", by name; `empty` gets those that hold nothing.
    QStringList outputs(QStringList* empty = nullptr) const
    {
        const QDir out(path(QStringLiteral("out")));
        const QStringList names = out.entryList(QDir::Files | QDir::Hidden);
        if (empty) {
            for (const QString& name : names) {
                if (QFileInfo(out.filePath(name)).size() == 0)
                    *empty << name;
            }
        }
        return names;
    }

    QTemporaryDir dir;
};

TEST_F(WatchSoakTest, ClipsMovedAtOnceAreEachEncodedOnceAcrossAKillAndAQuit)
{
    const QString clip = path(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(makeTestClip(clip, 1.0));
    const double clipSeconds = probedSeconds(clip);
    QStringList sources;
    for (int i = 0; i < kClips; ++i) {
        const QString name = QStringLiteral("c%1.mp4").arg(i, 3, 10, QLatin1Char('0'));
        ASSERT_TRUE(QFile::copy(clip, path(QStringLiteral("stage/")) + name));
        sources << path(QStringLiteral("in/")) + name;
    }
    QSet<QString> done; // encoded in an earlier run
    const auto encodedNowOrBefore = [&](const RunLines& lines) {
        QSet<QString> all = done;
        for (const QString& source : lines.encoded)
            all.insert(source);
        return all;
    };
    const auto expectNoSecondEncode = [&](const RunLines& lines, const char* run) {
        for (const QString& source : lines.started)
            EXPECT_FALSE(done.contains(source)) << run << ": encoded before, started again: " << source.toStdString();
        EXPECT_EQ(QSet<QString>(lines.encoded.begin(), lines.encoded.end()).size(), lines.encoded.size()) << run;
    };

    // The first run: every clip moved into the folder at once, the program
    // killed once a quarter of them are done.
    RunLines first;
    {
        QProcess program;
        start(program, false);
        ASSERT_TRUE(readUntil(
            program, first, [&] { return first.has("watching"); }, 30000))
            << first.text.data();
        for (int i = 0; i < kClips; ++i)
            ASSERT_EQ(::rename(QFile::encodeName(path(QStringLiteral("stage/")) + QFileInfo(sources[i]).fileName()),
                               QFile::encodeName(sources[i])),
                      0);
        ASSERT_TRUE(readUntil(
            program, first, [&] { return first.encoded.size() >= kClips / 4; }, 180000))
            << first.text.data();
        ASSERT_EQ(::kill(pid_t(program.processId()), SIGKILL), 0);
        ASSERT_TRUE(waitForEnd(program, 10000));
        first.take(program.readAll());
    }
    expectNoSecondEncode(first, "first run");
    done = encodedNowOrBefore(first);

    // The second run after the kill: it says so, encodes none of the
    // finished files again, and ends on SIGTERM at half of them.
    RunLines second;
    {
        QProcess program;
        start(program, false);
        ASSERT_TRUE(readUntil(
            program, second, [&] { return encodedNowOrBefore(second).size() >= kClips / 2; }, 180000))
            << second.text.data();
        QElapsedTimer clock;
        clock.start();
        ASSERT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
        ASSERT_TRUE(waitForEnd(program, 10000));
        const qint64 gone = clock.elapsed();
        second.take(program.readAll());
        EXPECT_LE(gone, patientMs(2000)) << second.text.data();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << "ended by its own way out, not by the deadline";
    }
    EXPECT_EQ(second.text.count("notice: Kestrova did not close normally last time."), 1) << second.text.data();
    EXPECT_TRUE(second.quitAsked) << second.text.data();
    EXPECT_EQ(second.startedAfterQuit, 0) << second.text.data();
    expectNoSecondEncode(second, "second run");
    done = encodedNowOrBefore(second);
    // Nothing of the quit is left behind: every output is a whole encode,
    // and the journal has gone.
    QStringList empty;
    const QStringList afterQuit = outputs(&empty);
    EXPECT_EQ(empty, QStringList()) << "reservations left behind";
    EXPECT_EQ(journals(), QStringList());
    for (const QString& name : afterQuit) {
        const QString source = path(QStringLiteral("in/")) + name;
        if (done.contains(source))
            continue;
        // Done as the signal came, before its word was written: whole, and
        // done as much as the others.
        EXPECT_NEAR(probedSeconds(path(QStringLiteral("out/")) + name), clipSeconds, 0.2) << name.toStdString();
        done.insert(source);
    }

    // The third run: no crash reported, the rest encoded, none twice.
    RunLines third;
    ASSERT_NO_FATAL_FAILURE(runToTheEnd(third));
    EXPECT_EQ(third.text.count("did not close normally"), 0) << third.text.data();
    expectNoSecondEncode(third, "third run");

    // One output per clip, under its own name, each a whole encode.
    QStringList expected;
    for (const QString& source : sources)
        expected << QFileInfo(source).fileName();
    const QStringList made = outputs();
    if (made != expected) {
        // Which names differ, and what each run said of their clips.
        const QSet<QString> madeSet(made.begin(), made.end()), expectedSet(expected.begin(), expected.end());
        std::string told;
        for (const QString& name : (madeSet - expectedSet) + (expectedSet - madeSet)) {
            const QString clipName = name.left(4);
            told += (madeSet.contains(name) ? "extra " : "missing ") + name.toStdString() + "\n";
            for (const RunLines* run : {&first, &second, &third}) {
                for (const QByteArray& line : run->text.split('\n')) {
                    if (line.contains(clipName.toLatin1()))
                        told += "  run "
                            + std::to_string(run == &first        ? 1
                                                 : run == &second ? 2
                                                                  : 3)
                            + ": " + line.toStdString() + "\n";
                }
            }
        }
        ADD_FAILURE() << "the outputs are not one per clip under its own name:\n" << told;
    }
    EXPECT_EQ(journals(), QStringList());
    // The clips whose encode a run cut off, and a few others, decoded.
    QSet<QString> checked;
    for (const RunLines* run : {&first, &second}) {
        for (const QString& source : run->started) {
            if (!run->encoded.contains(source))
                checked.insert(QFileInfo(source).fileName());
        }
    }
    for (int i = 0; i < kClips; i += 40)
        checked.insert(expected[i]);
    for (const QString& name : checked) {
        const QString output = path(QStringLiteral("out/")) + name;
        EXPECT_NEAR(probedSeconds(output), clipSeconds, 0.2) << name.toStdString();
        QString log;
        EXPECT_EQ(runTool(findTool(QStringLiteral("ffmpeg")),
                          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), output,
                           QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")},
                          &log),
                  0)
            << name.toStdString() << log.toStdString();
        EXPECT_EQ(log.trimmed(), QString()) << name.toStdString();
    }
}

// The kill lands in the midst of a job's ending: its file is whole and
// kept, its row in the watch list not yet saved. The next start knows the
// file is done (the journal of the program that died tells it), encodes it
// not again, and writes no second output beside the first.
TEST_F(WatchSoakTest, AJobKilledInItsEndingIsDoneAtTheNextStart)
{
    const QString clip = path(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(makeTestClip(clip, 1.0));
    constexpr int clips = 12;
    const QStringList names = stageCopies(clip, "k", clips, 2);
    ASSERT_EQ(names.size(), clips);

    RunLines first;
    QString killed;
    ASSERT_NO_FATAL_FAILURE(runUntilItKillsItself(3, names, "killed ending ", first, killed));
    const QString killedOutput = path(QStringLiteral("out/")) + QFileInfo(killed).fileName();
    ASSERT_TRUE(QFileInfo::exists(killedOutput)) << "the killed ending's file was kept before the kill";

    RunLines second;
    ASSERT_NO_FATAL_FAILURE(runToTheEnd(second));
    EXPECT_FALSE(second.started.contains(killed)) << "encoded again: " << killed.toStdString() << "\n"
                                                  << second.text.data();
    EXPECT_EQ(outputs().join(QLatin1Char(' ')).toStdString(), names.join(QLatin1Char(' ')).toStdString());
    EXPECT_NEAR(probedSeconds(killedOutput), probedSeconds(clip), 0.2);
    // The watch log says why it was not taken again.
    QFile log(userFolder() + QStringLiteral("/watchLog.dat"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logText = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(logText.contains(QStringLiteral("before Kestrova last ended: not encoded again")))
        << logText.toStdString();
}

// A program killed as a watched job's output is kept, before the job's
// ending has gone on: the next start encodes no clip twice and makes no
// second output beside the kept one (one output per clip, under its own
// name, each whole).
TEST_F(WatchSoakTest, AJobKilledAsItsOutputIsKeptLeavesOneOutputPerClip)
{
    const QString clip = path(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(makeTestClip(clip, 1.0));
    constexpr int clips = 8;
    const QStringList names = stageCopies(clip, "p", clips, 2);
    ASSERT_EQ(names.size(), clips);

    RunLines first;
    QString killedOutput;
    ASSERT_NO_FATAL_FAILURE(runUntilItKillsItself(-3, names, "killed keeping ", first, killedOutput));

    RunLines second;
    ASSERT_NO_FATAL_FAILURE(runToTheEnd(second));
    EXPECT_EQ(outputs().join(QLatin1Char(' ')).toStdString(), names.join(QLatin1Char(' ')).toStdString())
        << second.text.data();
    for (const QString& name : names)
        EXPECT_NEAR(probedSeconds(path(QStringLiteral("out/")) + name), probedSeconds(clip), 0.2) << name.toStdString();
    EXPECT_EQ(journals(), QStringList());
}

// A quit signal while the import still hands the files of a big move over,
// the watch window open as a user keeps it: the program ends by its own way
// out, and none of the files it had not encoded counts as removed by the
// user. The next start with watching on takes every one of them: one whole
// output per clip, none encoded twice.
class WatchQuitSignalTest : public WatchSoakTest, public ::testing::WithParamInterface<int> {};

TEST_P(WatchQuitSignalTest, FilesNotEncodedAtAQuitSignalAreTakenAtTheNextStart)
{
    constexpr int clips = 300;
    const QString clip = path(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(makeTestClip(clip, 0.4));
    const double clipSeconds = probedSeconds(clip);
    const QStringList names = stageCopies(clip, "q", clips, 3);
    ASSERT_EQ(names.size(), clips);

    RunLines first;
    {
        QProcess program;
        start(program, false, 0, true);
        ASSERT_TRUE(readUntil(
            program, first, [&] { return first.has("watching"); }, 30000))
            << first.text.data();
        ASSERT_TRUE(moveStagedIn(names));
        ASSERT_TRUE(readUntil(
            program, first, [&] { return first.encoded.size() >= 10; }, 180000))
            << first.text.data();
        ASSERT_EQ(::kill(pid_t(program.processId()), GetParam()), 0);
        ASSERT_TRUE(waitForEnd(program, 10000));
        first.take(program.readAll());
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << first.text.data();
    }
    ASSERT_TRUE(first.quitAsked) << first.text.data();
    EXPECT_TRUE(first.has("import running")) << "the signal came after the import had ended:\n" << first.text.data();
    EXPECT_LT(first.encoded.size(), clips / 2) << first.text.data();
    {
        QFile log(userFolder() + QStringLiteral("/watchLog.dat"));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        EXPECT_EQ(text.count("Removed from the batch"), 0) << text.data();
        EXPECT_EQ(text.count("Taken off the queue"), 0) << text.data();
    }
    // Files counted as done would keep the next run waiting for them.
    ASSERT_FALSE(HasFailure());

    RunLines second;
    {
        QProcess program;
        start(program, true, 0, true);
        ASSERT_TRUE(waitForEnd(program, 300000));
        second.take(program.readAll());
        EXPECT_EQ(program.exitCode(), 0) << second.text.data();
    }
    ASSERT_TRUE(second.has("all done")) << second.text.data();
    for (const QString& source : second.started)
        EXPECT_FALSE(first.encoded.contains(source)) << "encoded before, started again: " << source.toStdString();
    QSet<QString> encoded(first.encoded.begin(), first.encoded.end());
    for (const QString& source : second.encoded)
        encoded.insert(source);
    EXPECT_EQ(encoded.size(), clips);
    EXPECT_EQ(outputs(), names);
    EXPECT_EQ(journals(), QStringList());
    // The clips whose job the signal stopped, and a few others, whole.
    QSet<QString> checked;
    for (const QString& source : first.started) {
        if (!first.encoded.contains(source))
            checked.insert(QFileInfo(source).fileName());
    }
    for (int i = 0; i < clips; i += 50)
        checked.insert(names[i]);
    for (const QString& name : checked)
        EXPECT_NEAR(probedSeconds(path(QStringLiteral("out/")) + name), clipSeconds, 0.1) << name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(QuitSignals, WatchQuitSignalTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGTERM      ? "SIGTERM"
                                                    : info.param == SIGINT ? "SIGINT"
                                                                           : "SIGHUP");
                         });

// Busy loops on threads of the test while they live: the machine's
// processors all taken, each by two loops.
class BusyLoops {
public:
    explicit BusyLoops(int loops)
    {
        for (int i = 0; i < loops; ++i)
            m_threads.emplace_back([this] {
                volatile quint64 spin = 0;
                while (!m_stop.load(std::memory_order_relaxed))
                    spin = spin + 1;
            });
    }
    ~BusyLoops()
    {
        m_stop = true;
        for (std::thread& thread : m_threads)
            thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// SIGTERM while a watched import of 200 files runs beside eight jobs, the
// watch window open, with busy loops on twice the processors beside the
// program: it ends by its own way out (exit code 0, not the deadline's),
// says so in the terminal, and leaves no reservation, no unfinished output
// and no journal behind, in at least 9 of 10 tries; the others end by the
// deadline, and leave no reservation nor unfinished output either.
TEST_F(WatchSoakTest, AQuitSignalAtLoadEndsInTimeAndLeavesNothingBehind)
{
    constexpr int tries = 10;
    constexpr int clips = 200;
    const QString clip = path(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(makeTestClip(clip, 1.0));
    const double clipSeconds = probedSeconds(clip);
    const int processors = std::max(1, QThread::idealThreadCount());
    int clean = 0;
    std::string told;
    for (int attempt = 0; attempt < tries; ++attempt) {
        SCOPED_TRACE("try " + std::to_string(attempt + 1));
        for (const char* name : {"home", "in", "out", "stage"}) {
            ASSERT_TRUE(QDir(path(QLatin1String(name))).removeRecursively());
            ASSERT_TRUE(QDir(dir.path()).mkpath(QLatin1String(name)));
        }
        const QStringList names = stageCopies(clip, "l", clips, 3);
        ASSERT_EQ(names.size(), clips);
        RunLines lines;
        QProcess program;
        start(program, false, 0, true);
        ASSERT_TRUE(readUntil(
            program, lines, [&] { return lines.has("watching"); }, 30000))
            << lines.text.data();
        ASSERT_TRUE(moveStagedIn(names));
        ASSERT_TRUE(readUntil(
            program, lines, [&] { return lines.encoded.size() >= 2 && lines.started.size() >= 10; }, 120000))
            << lines.text.data();
        int exitCode = -1;
        qint64 took = 0;
        {
            BusyLoops load(2 * processors);
            // The loops have the processors before the signal comes.
            QThread::msleep(300);
            QElapsedTimer clock;
            clock.start();
            ASSERT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
            // Waited for as long as the program promises, stretched: a
            // program that has not ended by then has missed its time, and
            // goes.
            const bool ended = waitForEnd(program, 2500);
            took = clock.elapsed();
            if (!ended) {
                program.kill();
                ASSERT_TRUE(waitForEnd(program));
            }
            EXPECT_TRUE(ended) << "not ended " << took << " ms after the signal";
            exitCode = ended && program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
        }
        lines.take(program.readAll());
        QStringList empty;
        const QStringList made = outputs(&empty);
        // An output its program said was encoded is whole (its job's
        // check decoded it); the others are read.
        QStringList unfinished;
        for (const QString& name : made) {
            if (!empty.contains(name) && !lines.encoded.contains(path(QStringLiteral("in/")) + name)
                && std::abs(probedSeconds(path(QStringLiteral("out/")) + name) - clipSeconds) > 0.2)
                unfinished << name;
        }
        const QStringList left = journals();
        const bool saidSo = lines.text.contains("Kestrova ended on SIGTERM");
        const bool ok = exitCode == 0 && empty.isEmpty() && unfinished.isEmpty() && left.isEmpty() && saidSo;
        clean += ok ? 1 : 0;
        if (lines.quitAsked) {
            EXPECT_TRUE(lines.has("import running")) << "the signal came after the import had ended";
        }
        // Whichever way it ended, what it held is gone.
        EXPECT_EQ(empty, QStringList()) << "reservations left";
        EXPECT_EQ(unfinished, QStringList()) << "unfinished outputs left";
        if (!ok)
            told += "try " + std::to_string(attempt + 1) + ": exit code " + std::to_string(exitCode) + " after "
                + std::to_string(took) + " ms; reservations left: " + empty.join(QLatin1Char(' ')).toStdString()
                + "; unfinished outputs: " + unfinished.join(QLatin1Char(' ')).toStdString()
                + "; journals: " + left.join(QLatin1Char(' ')).toStdString() + (saidSo ? "" : "; nothing said") + "\n";
        // Every try ends by itself before the program's own deadline, or by
        // it: never later.
        EXPECT_LE(took, patientMs(2500)) << lines.text.data();
    }
    EXPECT_GE(clean, 9) << told;
}

} // namespace
