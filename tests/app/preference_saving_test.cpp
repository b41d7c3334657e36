// Preferences are saved as the user changes them: a program killed outright
// (SIGKILL) a moment after a change still starts with it next time, and two
// programs on one per-user folder keep each other's changes, at every save
// and at their quits. The programs run as child processes of this test, the
// whole program with its real start-up; the changes go through the
// preferences window's controls, as the user makes them.

#include "app/application.h"
#include "app/fake_dialogs.h"
#include "platform/network_status.h"
#include "prefs/preferences.h"
#include "prefs/working_folders.h"
#include "support/test_support.h"
#include "ui/main/main_window_startup.h"
#include "ui/prefs/window_preferences.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <unistd.h>

using namespace kestrova;
using namespace kestrova::test;

namespace {

void say(const QByteArray& line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

// The values the test changes, as one line.
QByteArray valuesLine()
{
    const Preferences& p = prefs();
    const QString destination = workingFolders().OutputPath ? workingFolders().OutputPath->path() : QString();
    return QStringLiteral("values: trash=%1 threads=%2 finished=%3 destination=%4")
        .arg(int(p.PrefSendtoTrash))
        .arg(p.PrefMaxBatchThreads)
        .arg(p.PrefAfterFinished)
        .arg(destination)
        .toUtf8();
}

// The program, taking the user's changes from its input, a line each:
// "trash 0|1", "threads <row>", "finished <row>", "destination <folder>",
// "values" (writes valuesLine()). It answers each with "done" once the
// control has taken it; "ready" once its window stands.
class ChangingStartup : public MainWindowStartup {
public:
    void show() override
    {
        MainWindowStartup::show();
        afterFirstFrame([this] {
            m_input = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
            QObject::connect(m_input.get(), &QSocketNotifier::activated, [this] { readInput(); });
            say("ready");
        });
    }

private:
    void readInput()
    {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            m_input->setEnabled(false);
            return;
        }
        m_pending.append(buffer, got);
        for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n')) {
            const QString line = QString::fromUtf8(m_pending.left(end));
            m_pending.remove(0, end + 1);
            run(line.section(QLatin1Char(' '), 0, 0), line.section(QLatin1Char(' '), 1));
        }
    }

    static void run(const QString& command, const QString& value)
    {
        WindowPreferences& window = WindowPreferences::instance();
        if (command == QLatin1String("trash")) {
            window.PrefSendtoTrash->setValue(value == QLatin1String("1"));
        } else if (command == QLatin1String("threads")) {
            window.PrefMaxBatchThreads->setSelectedRowIndex(value.toInt());
        } else if (command == QLatin1String("finished")) {
            window.PrefAfterFinished->setSelectedRowIndex(value.toInt());
        } else if (command == QLatin1String("destination")) {
            window.chooseDestinationFolder = [value] { return value; };
            window.DestinationFolderButton_Action();
            // The folder is looked at beside the window: taken once it answers.
            runEventsUntil([&window] { return !window.lookingAtDestination(); });
        } else if (command == QLatin1String("values")) {
            say(valuesLine());
            return;
        }
        say("done");
    }

    std::unique_ptr<QSocketNotifier> m_input;
    QByteArray m_pending;
};

int changePreferences(int argc, char** argv)
{
    static platform::FakeNetworkStatus offline(false);
    platform::setNetworkStatusForTesting(&offline);
    static FakeDialogs dialogs;
    setDialogsForTesting(&dialogs);
    ChangingStartup window;
    return runProgram(argc, argv, window);
}

const ChildMode changeMode("change-preferences", &changePreferences);

class PreferenceSavingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("home/Desktop")));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("out")));
    }

    void TearDown() override
    {
        for (const std::unique_ptr<QProcess>& program : programs) {
            if (program->state() != QProcess::NotRunning) {
                program->kill();
                waitForEnd(*program, 5000);
            }
        }
    }

    // A program started on the test's home folder, its window standing.
    QProcess& startProgram()
    {
        auto program = std::make_unique<QProcess>();
        QProcessEnvironment env = childProgramEnvironment(dir.filePath(QStringLiteral("home")));
        program->setProcessEnvironment(env);
        program->start(QCoreApplication::applicationFilePath(),
                       childModeArguments(QStringLiteral("change-preferences"), {}));
        programs.push_back(std::move(program));
        QProcess& started = *programs.back();
        EXPECT_TRUE(waitForStart(started));
        EXPECT_TRUE(answer(started, "ready").has_value());
        return started;
    }

    // The next line of the program's output that begins with `start`
    // (what it wrote before is passed over); nullopt when none came.
    static std::optional<QByteArray> answer(QProcess& program, const QByteArray& start)
    {
        std::optional<QByteArray> found;
        runEventsUntil(
            [&] {
                while (program.canReadLine()) {
                    const QByteArray line = program.readLine().trimmed();
                    if (line.startsWith(start)) {
                        found = line;
                        return true;
                    }
                }
                return program.state() == QProcess::NotRunning;
            },
            20000);
        return found;
    }

    // The user's change in the program's preferences window.
    static void change(QProcess& program, const QByteArray& command)
    {
        program.write(command + '\n');
        EXPECT_TRUE(answer(program, "done").has_value()) << command.constData();
    }

    // What a later start of the program reads from the settings file.
    QByteArray valuesAtTheNextStart()
    {
        QProcess& next = startProgram();
        next.write("values\n");
        const std::optional<QByteArray> values = answer(next, "values: ");
        ::kill(pid_t(next.processId()), SIGKILL);
        waitForEnd(next, 5000);
        return values.value_or(QByteArray());
    }

    QString settingsFile() const { return dir.filePath(QStringLiteral("home/.local/share/Kestrova/kestrova5.ini")); }
    QString settingsText() const
    {
        QFile file(settingsFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Waits until the settings file holds every one of `entries`.
    bool settingsHold(const QStringList& entries) const
    {
        return runEventsUntil(
            [&] {
                const QString text = settingsText();
                return std::all_of(entries.begin(), entries.end(),
                                   [&text](const QString& entry) { return text.contains(entry); });
            },
            10000);
    }

    static void endWithSignal(QProcess& program, int signal)
    {
        ASSERT_EQ(::kill(pid_t(program.processId()), signal), 0);
        ASSERT_TRUE(waitForEnd(program, 20000));
        if (signal == SIGTERM) {
            EXPECT_EQ(program.exitCode(), 0) << program.readAll().toStdString();
        }
    }

    QTemporaryDir dir;
    std::vector<std::unique_ptr<QProcess>> programs;
};

} // namespace

TEST_F(PreferenceSavingTest, AChangeIsSavedAsItIsMadeAndOutlivesAKill)
{
    const QString out = dir.filePath(QStringLiteral("out"));
    QProcess& program = startProgram();
    program.write("values\n");
    const QByteArray first = answer(program, "values: ").value_or(QByteArray());
    EXPECT_TRUE(first.startsWith("values: trash=0 threads=0 finished=1 destination=")) << first.constData();

    change(program, "trash 1");
    change(program, "threads 3");
    change(program, "finished 2");
    change(program, "destination " + QFile::encodeName(out));
    // Saved a moment after the changes, with the program still running.
    EXPECT_TRUE(settingsHold({QStringLiteral("<key>PrefSendtoTrash 1</key>"),
                              QStringLiteral("<key>PrefMaxBatchThreads 3</key>"),
                              QStringLiteral("<key>PrefAfterFinished 2</key>"),
                              QStringLiteral("<key>outputPath %1</key>").arg(QDir::toNativeSeparators(out))}))
        << settingsText().toStdString();
    endWithSignal(program, SIGKILL);

    EXPECT_EQ(valuesAtTheNextStart().toStdString(),
              ("values: trash=1 threads=3 finished=2 destination=" + QFile::encodeName(out)).toStdString());
}

// Each program writes only what it changed over what the other saved: the
// changes of both stand after either's save, and after both have quit, in
// either order.
TEST_F(PreferenceSavingTest, TwoProgramsOnOneFolderKeepEachOthersChanges)
{
    const QString out = dir.filePath(QStringLiteral("out"));
    for (const bool firstQuitsFirst : {true, false}) {
        SCOPED_TRACE(firstQuitsFirst ? "the first quits first" : "the second quits first");
        QFile::remove(settingsFile());
        QProcess& first = startProgram();
        QProcess& second = startProgram();

        change(first, "trash 1");
        ASSERT_TRUE(settingsHold({QStringLiteral("<key>PrefSendtoTrash 1</key>")}));
        change(second, "threads 4");
        ASSERT_TRUE(settingsHold({QStringLiteral("<key>PrefMaxBatchThreads 4</key>")}));
        EXPECT_TRUE(settingsText().contains(QStringLiteral("<key>PrefSendtoTrash 1</key>")))
            << "the second program's save undid the first one's change";
        change(first, "finished 3");
        change(second, "destination " + QFile::encodeName(out));
        ASSERT_TRUE(settingsHold({QStringLiteral("<key>PrefAfterFinished 3</key>"),
                                  QStringLiteral("<key>outputPath %1</key>").arg(QDir::toNativeSeparators(out))}));

        // Each quit writes the settings again.
        endWithSignal(firstQuitsFirst ? first : second, SIGTERM);
        endWithSignal(firstQuitsFirst ? second : first, SIGTERM);
        EXPECT_EQ(valuesAtTheNextStart(), "values: trash=1 threads=4 finished=3 destination=" + QFile::encodeName(out));

        // The same value changed in both: the later change stands.
        QProcess& third = startProgram();
        QProcess& fourth = startProgram();
        change(third, "threads 1");
        ASSERT_TRUE(settingsHold({QStringLiteral("<key>PrefMaxBatchThreads 1</key>")}));
        change(fourth, "threads 6");
        ASSERT_TRUE(settingsHold({QStringLiteral("<key>PrefMaxBatchThreads 6</key>")}));
        endWithSignal(third, SIGTERM);
        endWithSignal(fourth, SIGTERM);
        EXPECT_EQ(valuesAtTheNextStart(), "values: trash=1 threads=6 finished=3 destination=" + QFile::encodeName(out));
    }
}
