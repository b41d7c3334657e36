// A file chooser never holds the window on a folder that does not answer:
// each chooser the program opens (save, open, folder; waiting or not) is
// moved into a folder whose calls hold (support/stalling_file_system.h), by
// its path typed into the path field or into the name field, or opened
// there. The window's thread makes no call at all in that folder: it keeps
// turning, and the list says the folder does not answer. Once the folder
// answers, the chooser still open shows its entries (a folder chooser the
// folder typed answers with it); one closed while it was held is gone at
// once and leaves nothing. A program that ends with such a look still
// waiting ends without it.

#include "app/dialogs.h"
#include "app/file_chooser.h"
#include "support/chooser_clicks.h"
#include "support/main_thread_beat.h"
#include "support/modal_answers.h"
#include "support/stalling_file_system.h"
#include "support/test_support.h"

#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProcess>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace kestrova::test {
namespace {

enum class Chooser { Save, AskSave, Open, Folder, AskFolder };
// How the chooser comes into the held folder: its path typed into the path
// field, or into the name field, or opened there (the folder last used, say).
enum class Into { PathTyped, NameTyped, OpenedIn };

struct HeldDialogCase {
    const char* name;
    Chooser chooser;
    Into into;
};

void PrintTo(const HeldDialogCase& c, std::ostream* out)
{
    *out << c.name;
}

void expectNoMainThreadCall(const char* when)
{
    const QStringList calls = takeMainThreadCalls();
    EXPECT_TRUE(calls.isEmpty()) << "the window's thread touched the held folder " << when << ":\n"
                                 << calls.join(u'\n').toStdString();
}

bool anyChooserLeft()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<FileChooser*>(window))
            return true;
    }
    return false;
}

// Types `text` into `field` and presses Return, as the user does: its
// window active and the field holding the focus.
bool typeInto(QLineEdit* field, const QString& text)
{
    QApplication::setActiveWindow(field->window());
    field->setFocus(Qt::OtherFocusReason);
    if (!runEventsUntil([field] { return field->hasFocus(); }))
        return false;
    field->clear();
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(field, &enter);
    return true;
}

// Folders for a chooser to start in and to be moved into, the latter held.
struct HeldFolders {
    QTemporaryDir dir;
    QString start;
    QString held;

    bool make()
    {
        if (!dir.isValid())
            return false;
        start = QDir(dir.path()).absoluteFilePath(QStringLiteral("start"));
        held = QDir(dir.path()).absoluteFilePath(QStringLiteral("mount"));
        QFile clip(held + QStringLiteral("/clip.mkv"));
        QFile here(start + QStringLiteral("/here.mkv"));
        return QDir().mkpath(start + QStringLiteral("/here")) && QDir().mkpath(held + QStringLiteral("/inside"))
            && clip.open(QIODevice::WriteOnly) && here.open(QIODevice::WriteOnly);
    }
};

QString notAnswering(const QString& folder)
{
    return QStringLiteral("The folder \"%1\" does not answer.").arg(folder);
}

// Moves `chooser` into `held` as the case does; true once its list says
// that the folder does not answer.
bool moveIntoTheHeldFolder(FileChooser& chooser, Into into, const QString& held)
{
    if (into == Into::PathTyped && !typeInto(chooser.PathField, held))
        return false;
    if (into == Into::NameTyped && !typeInto(chooser.NameField, held))
        return false;
    return runEventsUntil([&] {
        return chooser.ListPages->currentWidget() == chooser.FolderState
            && chooser.FolderState->text() == notAnswering(held);
    });
}

QStringList listedNames(const FileChooser& chooser)
{
    QStringList names;
    for (int row = 0; row < chooser.EntryList->topLevelItemCount(); ++row)
        names << chooser.EntryList->topLevelItem(row)->text(0);
    return names;
}

// Opens the case's chooser in `start` through the desktop's dialogs and
// runs `act` on it, which must answer it or see it answer; returns the
// chooser's answer.
QStringList openChooser(Chooser chooser, const QString& start, const std::function<void(FileChooser&)>& act)
{
    DesktopDialogs desktop;
    if (chooser == Chooser::AskSave || chooser == Chooser::AskFolder) {
        bool answered = false;
        QString answer;
        const auto take = [&](const QString& path) {
            answered = true;
            answer = path;
        };
        if (chooser == Chooser::AskSave)
            desktop.askSaveFileName(nullptr, start, QStringLiteral("out.mp4"), QStringLiteral("Save As"), take);
        else
            desktop.askFolder(nullptr, start, QStringLiteral("Output Folder"), QStringLiteral("Select"), take);
        FileChooser* opened = nullptr;
        EXPECT_TRUE(runEventsUntil([&] {
            opened = qobject_cast<FileChooser*>(QApplication::activeModalWidget());
            return opened != nullptr;
        }));
        if (!opened)
            return {};
        act(*opened);
        EXPECT_TRUE(runEventsUntil([&] { return answered; }));
        return answer.isEmpty() ? QStringList() : QStringList{answer};
    }
    answerNextModal<FileChooser>(act);
    if (chooser == Chooser::Save) {
        const std::optional<QString> saved = desktop.saveFileName(nullptr, {start, QStringLiteral("out.mp4")});
        return saved ? QStringList{*saved} : QStringList();
    }
    if (chooser == Chooser::Open)
        return desktop.chooseFiles(nullptr, start, QStringLiteral("Add Files"), QString(), true);
    const QString folder = desktop.chooseFolder(nullptr, QStringLiteral("Output Folder"), start);
    return folder.isEmpty() ? QStringList() : QStringList{folder};
}

class HeldFolderDialogTest : public ::testing::TestWithParam<HeldDialogCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folders.make());
        ASSERT_FALSE(anyChooserLeft());
        stallingFileSystemWatch(folders.held.toUtf8().constData());
        // Longer than the test takes with the folder held, so that anything
        // that waits for it ends only with the hold.
        stallingFileSystemHold(1, patientMs(20000));
        takeMainThreadCalls();
    }
    void TearDown() override { stallingFileSystemWatch(nullptr); }

    QString start() const { return GetParam().into == Into::OpenedIn ? folders.held : folders.start; }

    HeldFolders folders;
    MainThreadBeat beat;
};

TEST_P(HeldFolderDialogTest, AChooserClosedInAHeldFolderIsGoneAndTheWindowTurns)
{
    const HeldDialogCase& c = GetParam();
    bool saidSo = false;
    const QStringList answer = openChooser(c.chooser, start(), [&](FileChooser& chooser) {
        saidSo = moveIntoTheHeldFolder(chooser, c.into, folders.held);
        chooser.reject();
    });
    ASSERT_TRUE(saidSo) << "the list never said that the held folder does not answer";
    EXPECT_TRUE(answer.isEmpty());
    EXPECT_TRUE(runEventsUntil([] { return !anyChooserLeft(); })) << "the closed chooser was kept";

    const int beatsAtClose = beat.beats();
    int waitingAsItTurned = 0;
    EXPECT_TRUE(runEventsUntil([&] {
        waitingAsItTurned = stallingFileSystemWaitingCount();
        return beat.beats() >= beatsAtClose + 5;
    }));
    EXPECT_GT(waitingAsItTurned, 0) << "the window stood still until the held folder answered";
    expectNoMainThreadCall("as it turned");

    stallingFileSystemHold(0, 0);
    EXPECT_TRUE(runEventsUntil([] { return stallingFileSystemWaitingCount() == 0; }));
    EXPECT_TRUE(beat.beatsOn());
    EXPECT_FALSE(anyChooserLeft());
    expectNoMainThreadCall("after the answer");
}

TEST_P(HeldFolderDialogTest, AChooserStillOpenShowsTheFolderOnceItAnswers)
{
    const HeldDialogCase& c = GetParam();
    const bool folderTyped = c.chooser == Chooser::Folder || c.chooser == Chooser::AskFolder;
    // A folder typed into a folder chooser's name field is its answer.
    const bool answers = folderTyped && c.into == Into::NameTyped;
    bool saidSo = false;
    QStringList callsWhileHeld;
    QStringList listed;
    QString pathShown;
    const QStringList answer = openChooser(c.chooser, start(), [&](FileChooser& chooser) {
        saidSo = moveIntoTheHeldFolder(chooser, c.into, folders.held);
        EXPECT_TRUE(beat.beatsOn(5)) << "the window stood still while the folder was held";
        callsWhileHeld = takeMainThreadCalls();
        stallingFileSystemHold(0, 0);
        if (answers)
            return;
        runEventsUntil([&] {
            return chooser.ListPages->currentWidget() == chooser.EntryList
                && chooser.EntryList->topLevelItemCount() > 0;
        });
        listed = listedNames(chooser);
        pathShown = chooser.PathField->text();
        chooser.reject();
    });
    ASSERT_TRUE(saidSo) << "the list never said that the held folder does not answer";
    EXPECT_TRUE(callsWhileHeld.isEmpty()) << "the window's thread touched the held folder:\n"
                                          << callsWhileHeld.join(u'\n').toStdString();
    if (answers) {
        EXPECT_EQ(answer, QStringList{folders.held});
    } else {
        EXPECT_EQ(pathShown, folders.held);
        EXPECT_EQ(listed,
                  folderTyped ? QStringList{QStringLiteral("inside")}
                              : (QStringList{QStringLiteral("inside"), QStringLiteral("clip.mkv")}));
        EXPECT_TRUE(answer.isEmpty());
    }
    EXPECT_TRUE(runEventsUntil([] { return !anyChooserLeft(); }));
}

// The chooser stays live while the folder is held: a place (or the path
// of another folder typed) takes it there, and what the held folder
// answers later is no longer its business.
TEST_P(HeldFolderDialogTest, AChooserHeldInAFolderGoesToAnotherPlace)
{
    const HeldDialogCase& c = GetParam();
    bool saidSo = false;
    QString pathShown;
    QStringList listed;
    bool openAfterTheAnswer = false;
    const QStringList answer = openChooser(c.chooser, start(), [&](FileChooser& chooser) {
        saidSo = moveIntoTheHeldFolder(chooser, c.into, folders.held);
        if (c.into == Into::OpenedIn) {
            // Its place is the held folder: the other folder typed.
            typeInto(chooser.PathField, folders.start);
        } else {
            // The place of the folder it was opened in.
            clickStartPlace(chooser);
        }
        runEventsUntil([&] {
            return chooser.ListPages->currentWidget() == chooser.EntryList
                && chooser.EntryList->topLevelItemCount() > 0;
        });
        stallingFileSystemHold(0, 0);
        runEventsUntil([] { return stallingFileSystemWaitingCount() == 0; });
        beat.beatsOn(5);
        openAfterTheAnswer = chooser.isVisible();
        pathShown = chooser.PathField->text();
        listed = listedNames(chooser);
        chooser.reject();
    });
    ASSERT_TRUE(saidSo) << "the list never said that the held folder does not answer";
    EXPECT_TRUE(openAfterTheAnswer) << "the held folder's late answer was taken";
    EXPECT_EQ(pathShown, folders.start);
    const bool folderChooser = c.chooser == Chooser::Folder || c.chooser == Chooser::AskFolder;
    EXPECT_EQ(listed,
              folderChooser ? QStringList{QStringLiteral("here")}
                            : (QStringList{QStringLiteral("here"), QStringLiteral("here.mkv")}));
    EXPECT_TRUE(answer.isEmpty());
    expectNoMainThreadCall("");
    EXPECT_TRUE(runEventsUntil([] { return !anyChooserLeft(); }));
}

const HeldDialogCase heldDialogCases[] = {
    {"SavePathTyped", Chooser::Save, Into::PathTyped},           {"SaveNameTyped", Chooser::Save, Into::NameTyped},
    {"AskSavePathTyped", Chooser::AskSave, Into::PathTyped},     {"OpenPathTyped", Chooser::Open, Into::PathTyped},
    {"OpenNameTyped", Chooser::Open, Into::NameTyped},           {"FolderNameTyped", Chooser::Folder, Into::NameTyped},
    {"AskFolderPathTyped", Chooser::AskFolder, Into::PathTyped}, {"OpenOpenedIn", Chooser::Open, Into::OpenedIn},
    {"AskSaveOpenedIn", Chooser::AskSave, Into::OpenedIn},
};

INSTANTIATE_TEST_SUITE_P(EveryChooser, HeldFolderDialogTest, ::testing::ValuesIn(heldDialogCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The chooser's other calls into a folder (a new folder made there, the
// check that a save name's folder stands and can be written, the listing
// that completes a name typed in it) hold the window no more than its
// listing does: while the folder is held the window turns, its thread
// makes no call there, and the list says that the folder does not answer
// where the user waits on it; once it answers, the call's answer comes.
TEST(HeldFolderChooserCalls, ANewFolderASaveCheckAndACompletionWaitBesideTheWindow)
{
    struct Case {
        const char* call;
        FileChooser::Mode mode;
        bool opensInTheHeldFolder;
        std::function<void(FileChooser&, const HeldFolders&)> ask;
        bool saysSo; // the list says the folder does not answer
        std::function<bool(FileChooser&, const HeldFolders&)> answered;
    };
    const auto completions = [](FileChooser& chooser) {
        QStringList offered;
        QCompleter* completer = chooser.NameField->completer();
        for (int at = 0; completer->setCurrentRow(at); ++at)
            offered << completer->currentCompletion();
        return offered;
    };
    const Case cases[] = {
        {"New Folder", FileChooser::Mode::Save, true,
         [](FileChooser& chooser, const HeldFolders&) { chooser.NewFolderButton->click(); }, true,
         // Listed once made (a listing of the folder, beside the window).
         [](FileChooser& chooser, const HeldFolders&) {
             return chooser.EntryList->findItems(QStringLiteral("New Folder"), Qt::MatchExactly).size() == 1;
         }},
        {"a save name's check", FileChooser::Mode::Save, false,
         [](FileChooser& chooser, const HeldFolders& folders) {
             typeInto(chooser.NameField, folders.held + QStringLiteral("/out.mp4"));
         },
         true,
         [](FileChooser& chooser, const HeldFolders& folders) {
             return !chooser.isVisible()
                 && chooser.chosenFiles() == QStringList{folders.held + QStringLiteral("/out.mp4")};
         }},
        {"a name completed", FileChooser::Mode::OpenFiles, false,
         [](FileChooser& chooser, const HeldFolders& folders) {
             chooser.NameField->setFocus(Qt::OtherFocusReason);
             for (const QChar c : folders.held + QStringLiteral("/cl")) {
                 QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                 QApplication::sendEvent(chooser.NameField, &press);
             }
         },
         false,
         [completions](FileChooser& chooser, const HeldFolders& folders) {
             return completions(chooser) == QStringList{folders.held + QStringLiteral("/clip.mkv")};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        HeldFolders folders;
        ASSERT_TRUE(folders.make());
        MainThreadBeat beat;
        stallingFileSystemWatch(folders.held.toUtf8().constData());
        {
            FileChooser chooser(nullptr, c.mode, QString(), c.opensInTheHeldFolder ? folders.held : folders.start);
            chooser.show();
            QApplication::setActiveWindow(&chooser);
            ASSERT_TRUE(runEventsUntil([&] { return chooser.EntryList->topLevelItemCount() > 0; }));
            takeMainThreadCalls();
            stallingFileSystemHold(1, patientMs(20000));
            c.ask(chooser, folders);
            if (c.saysSo) {
                EXPECT_TRUE(runEventsUntil([&] {
                    return chooser.ListPages->currentWidget() == chooser.FolderState
                        && chooser.FolderState->text() == notAnswering(folders.held);
                })) << chooser.FolderState->text().toStdString();
            }
            EXPECT_TRUE(beat.beatsOn(5)) << "the window stood still while the folder was held";
            EXPECT_TRUE(runEventsUntil([] { return stallingFileSystemWaitingCount() > 0; }))
                << "nothing waited on the held folder";
            EXPECT_FALSE(c.answered(chooser, folders)) << "answered before the folder did";
            expectNoMainThreadCall("while it was held");
            stallingFileSystemHold(0, 0);
            EXPECT_TRUE(runEventsUntil([&] { return c.answered(chooser, folders); })) << "its answer never came";
            expectNoMainThreadCall("once it answered");
            chooser.reject();
        }
        stallingFileSystemWatch(nullptr);
        EXPECT_TRUE(runEventsUntil([] { return stallingFileSystemWaitingCount() == 0; }));
    }
}

// A program of its own: a save chooser closed in a folder held for far
// longer than any test waits, then the application's end.
int endWithAHeldListing(int argc, char** argv)
{
    QApplication application(argc, argv);
    HeldFolders folders;
    if (!folders.make())
        return 2;
    stallingFileSystemWatch(folders.held.toUtf8().constData());
    stallingFileSystemHold(1, 30 * 60 * 1000);
    bool saidSo = false;
    openChooser(Chooser::Save, folders.start, [&](FileChooser& chooser) {
        saidSo = moveIntoTheHeldFolder(chooser, Into::PathTyped, folders.held);
        chooser.reject();
    });
    if (!saidSo || stallingFileSystemWaitingCount() == 0)
        return 3;
    return 0;
}

const ChildMode endWithAHeldListingMode("end-with-a-held-listing", &endWithAHeldListing);

TEST(HeldFolderDialogEnd, AProgramEndsWhileAClosedChoosersListingStillWaits)
{
    QProcess program;
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QCoreApplication::applicationFilePath(),
                  childModeArguments(QStringLiteral("end-with-a-held-listing"), {}));
    ASSERT_TRUE(waitForStart(program));
    const bool ended = waitForEnd(program);
    if (!ended) {
        program.kill();
        program.waitForFinished();
    }
    const QByteArray output = program.readAll();
    ASSERT_TRUE(ended) << "the end waited for the listing\n" << output.toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << output.toStdString();
}

} // namespace
} // namespace kestrova::test
