// A file dialog never holds the window on a folder that does not answer:
// each chooser the program opens (save, open, folder; waiting or not) is
// moved into a folder whose listings hold (support/stalling_file_system.h),
// by a path typed into its name field or by entering it, or opened there,
// and closed while a listing of it waits. The dialog is gone at once and the
// window's event loop keeps turning while the listing still waits; no
// folder is listed on the window's thread; once the folder answers, nothing
// of the dialog is left. A program that ends with such a listing still
// waiting ends without it.

#include "app/dialogs.h"
#include "support/main_thread_beat.h"
#include "support/modal_answers.h"
#include "support/stalling_file_system.h"
#include "support/test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kestrova::test {
namespace {

enum class Chooser { Save, AskSave, Open, Folder, AskFolder };
// How the dialog comes into the held folder: entered, typed into its name
// field, or opened there (the folder last used, say).
enum class Into { Entered, Typed, OpenedIn };

struct HeldDialogCase {
    const char* name;
    Chooser chooser;
    Into into;
};

bool anyFileDialogLeft()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<QFileDialog*>(window))
            return true;
    }
    return false;
}

// A closed dialog's listing, held by the application until it ends.
bool anyListingLeft()
{
    return !QCoreApplication::instance()->findChildren<QFileSystemModel*>().isEmpty();
}

// Types `text` into `field` as the user does, its window active and the
// field holding the focus (a field without it takes the names Qt selects
// as the path is typed in place of what was typed).
bool typeInto(QWidget* field, const QString& text)
{
    QApplication::setActiveWindow(field->window());
    field->setFocus(Qt::OtherFocusReason);
    if (!runEventsUntil([field] { return field->hasFocus(); }))
        return false;
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &release);
    }
    return true;
}

// Folders for a dialog to start in and to be moved into, the latter held.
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
        return QDir().mkpath(start) && QDir().mkpath(held + QStringLiteral("/inside"))
            && clip.open(QIODevice::WriteOnly);
    }
};

// Moves `dialog` into `held` as the case does, and closes it once a listing
// waits there; false when none got there.
bool closeInTheHeldFolder(QFileDialog& dialog, Into into, const QString& held)
{
    bool moved = true;
    if (into == Into::Entered) {
        dialog.setDirectory(held);
    } else if (into == Into::Typed) {
        auto* nameField = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // On to a name of no file there, as the user types one.
        moved = nameField && typeInto(nameField, held + QStringLiteral("/new clip.mkv"));
    }
    const bool waiting = moved && runEventsUntil([] { return stallingFileSystemWaitingCount() > 0; });
    dialog.reject();
    return waiting;
}

// Opens the case's chooser in `start` through the desktop's dialogs and
// runs `act` on it; returns once the chooser has answered.
void openChooser(Chooser chooser, const QString& start, const std::function<void(QFileDialog&)>& act)
{
    DesktopDialogs desktop;
    if (chooser == Chooser::AskSave || chooser == Chooser::AskFolder) {
        bool answered = false;
        const auto answer = [&answered](const QString&) { answered = true; };
        if (chooser == Chooser::AskSave)
            desktop.askSaveFileName(nullptr, start, QStringLiteral("out.mp4"), QStringLiteral("Save As"), answer);
        else
            desktop.askFolder(nullptr, start, QStringLiteral("Output Folder"), QStringLiteral("Select"), answer);
        QFileDialog* dialog = nullptr;
        ASSERT_TRUE(runEventsUntil([&] {
            dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            return dialog != nullptr;
        }));
        act(*dialog);
        ASSERT_TRUE(runEventsUntil([&] { return answered; }));
        return;
    }
    answerNextModal<QFileDialog>(act);
    if (chooser == Chooser::Save)
        desktop.saveFileName(nullptr, {start, QStringLiteral("out.mp4")});
    else if (chooser == Chooser::Open)
        desktop.chooseFiles(nullptr, start, QStringLiteral("Add Files"), QString(), true);
    else
        desktop.chooseFolder(nullptr, QStringLiteral("Output Folder"), start);
}

class HeldFolderDialogTest : public ::testing::TestWithParam<HeldDialogCase> {
protected:
    void TearDown() override { stallingFileSystemWatch(nullptr); }
};

TEST_P(HeldFolderDialogTest, ClosingTheDialogInAHeldFolderLeavesTheWindowTurning)
{
    const HeldDialogCase& c = GetParam();
    HeldFolders folders;
    ASSERT_TRUE(folders.make());
    ASSERT_FALSE(anyFileDialogLeft());
    ASSERT_FALSE(anyListingLeft());

    stallingFileSystemWatch(folders.held.toUtf8().constData());
    // Longer than the test takes with the folder held, so that a close that
    // waits for the listing ends only with the hold.
    stallingFileSystemHold(1, patientMs(20000));
    MainThreadBeat beat;
    bool heldWhileOpen = false;
    const QString start = c.into == Into::OpenedIn ? folders.held : folders.start;
    takeMainThreadCalls();
    openChooser(c.chooser, start,
                [&](QFileDialog& dialog) { heldWhileOpen = closeInTheHeldFolder(dialog, c.into, folders.held); });
    ASSERT_TRUE(heldWhileOpen) << "the dialog's listing never reached the held folder";
    EXPECT_TRUE(runEventsUntil([] { return !anyFileDialogLeft(); })) << "the closed dialog was kept";

    const int beatsAtClose = beat.beats();
    int waitingAsItTurned = 0;
    EXPECT_TRUE(runEventsUntil([&] {
        waitingAsItTurned = stallingFileSystemWaitingCount();
        return beat.beats() >= beatsAtClose + 5;
    }));
    EXPECT_GT(waitingAsItTurned, 0) << "the window stood still until the held folder's listing ended";
    // Qt's own dialog looks at a folder's entry on the window's thread (one
    // stat each); it lists none there, nor do ours.
    for (const QString& call : takeMainThreadCalls())
        EXPECT_FALSE(call.startsWith(QLatin1String("opendir")))
            << "listed on the window's thread: " << call.toStdString();

    stallingFileSystemHold(0, 0);
    EXPECT_TRUE(runEventsUntil([] { return !anyListingLeft(); }))
        << "the closed dialog's listing outlived its folder's answer";
}

const HeldDialogCase heldDialogCases[] = {
    {"SaveEntered", Chooser::Save, Into::Entered},
    {"SaveTyped", Chooser::Save, Into::Typed},
    {"AskSaveEntered", Chooser::AskSave, Into::Entered},
    {"OpenEntered", Chooser::Open, Into::Entered},
    {"OpenTyped", Chooser::Open, Into::Typed},
    {"FolderTyped", Chooser::Folder, Into::Typed},
    {"AskFolderEntered", Chooser::AskFolder, Into::Entered},
    {"OpenOpenedIn", Chooser::Open, Into::OpenedIn},
    {"AskSaveOpenedIn", Chooser::AskSave, Into::OpenedIn},
};

INSTANTIATE_TEST_SUITE_P(EveryChooser, HeldFolderDialogTest, ::testing::ValuesIn(heldDialogCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A program of its own: a save dialog closed in a folder held for far
// longer than any test waits, then the application's end.
int endWithAHeldListing(int argc, char** argv)
{
    QApplication application(argc, argv);
    HeldFolders folders;
    if (!folders.make())
        return 2;
    stallingFileSystemWatch(folders.held.toUtf8().constData());
    stallingFileSystemHold(1, 30 * 60 * 1000);
    bool heldWhileOpen = false;
    openChooser(Chooser::Save, folders.start, [&](QFileDialog& dialog) {
        heldWhileOpen = closeInTheHeldFolder(dialog, Into::Entered, folders.held);
    });
    if (!heldWhileOpen || stallingFileSystemWaitingCount() == 0)
        return 3;
    return 0;
}

const ChildMode endWithAHeldListingMode("end-with-a-held-listing", &endWithAHeldListing);

TEST(HeldFolderDialogEnd, AProgramEndsWhileAClosedDialogsListingStillWaits)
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
