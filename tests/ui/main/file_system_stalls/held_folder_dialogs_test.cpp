// A file dialog never holds the window on a folder that does not answer:
// each chooser the program opens (save, open, folder; waiting or not) is
// moved into a folder whose listings hold (support/stalling_file_system.h),
// by a path typed into its name field or by entering it, and closed while
// Qt's listing of it waits. The window's event loop keeps turning through
// the close; once the folder answers, the closed dialog is gone.

#include "app/dialogs.h"
#include "support/main_thread_beat.h"
#include "support/modal_answers.h"
#include "support/stalling_file_system.h"
#include "support/test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kestrova::test {
namespace {

enum class Chooser { Save, AskSave, Open, Folder, AskFolder };
enum class Into { Entered, Typed };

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

void typeInto(QWidget* field, const QString& text)
{
    field->setFocus(Qt::OtherFocusReason);
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &release);
    }
}

class HeldFolderDialogTest : public ::testing::TestWithParam<HeldDialogCase> {
protected:
    void TearDown() override { stallingFileSystemWatch(nullptr); }
};

TEST_P(HeldFolderDialogTest, ClosingTheDialogInAHeldFolderLeavesTheWindowTurning)
{
    const HeldDialogCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString start = QDir(dir.path()).absoluteFilePath(QStringLiteral("start"));
    const QString held = QDir(dir.path()).absoluteFilePath(QStringLiteral("mount"));
    ASSERT_TRUE(QDir().mkpath(start));
    ASSERT_TRUE(QDir().mkpath(held + QStringLiteral("/inside")));
    QFile clip(held + QStringLiteral("/clip.mkv"));
    ASSERT_TRUE(clip.open(QIODevice::WriteOnly));
    clip.close();
    ASSERT_FALSE(anyFileDialogLeft());

    stallingFileSystemWatch(held.toUtf8().constData());
    stallingFileSystemHold(1, patientMs(5000));
    MainThreadBeat beat;
    bool heldWhileOpen = false;
    const auto intoTheHeldFolder = [&](QFileDialog& dialog) {
        if (c.into == Into::Entered) {
            dialog.setDirectory(held);
        } else {
            auto* nameField = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(nameField, nullptr);
            typeInto(nameField, held + QStringLiteral("/"));
        }
        heldWhileOpen = runEventsUntil([] { return stallingFileSystemHeldCount() > 0; });
        beat.startMeasuring();
        dialog.reject();
    };

    DesktopDialogs desktop;
    bool answered = false;
    const auto answer = [&answered](const QString&) { answered = true; };
    if (c.chooser == Chooser::AskSave || c.chooser == Chooser::AskFolder) {
        if (c.chooser == Chooser::AskSave)
            desktop.askSaveFileName(nullptr, start, QStringLiteral("out.mp4"), QStringLiteral("Save As"), answer);
        else
            desktop.askFolder(nullptr, start, QStringLiteral("Output Folder"), QStringLiteral("Select"), answer);
        QFileDialog* dialog = nullptr;
        ASSERT_TRUE(runEventsUntil([&] {
            dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            return dialog != nullptr;
        }));
        intoTheHeldFolder(*dialog);
        ASSERT_TRUE(runEventsUntil([&] { return answered; }));
    } else {
        answerNextModal<QFileDialog>(intoTheHeldFolder);
        if (c.chooser == Chooser::Save)
            desktop.saveFileName(nullptr, {start, QStringLiteral("out.mp4")});
        else if (c.chooser == Chooser::Open)
            desktop.chooseFiles(nullptr, start, QStringLiteral("Add Files"), QString(), true);
        else
            desktop.chooseFolder(nullptr, QStringLiteral("Output Folder"), start);
    }
    const int beatsAtClose = beat.beats();
    ASSERT_TRUE(runEventsUntil([&] { return beat.beats() >= beatsAtClose + 5; }));
    EXPECT_TRUE(heldWhileOpen) << "the dialog's listing never reached the held folder";
    EXPECT_LT(beat.stopMeasuring(), qint64(patientMs(300))) << "the window stood still as the dialog closed";

    stallingFileSystemHold(0, 0);
    EXPECT_TRUE(runEventsUntil([] { return !anyFileDialogLeft(); }))
        << "the closed dialog outlived its folder's answer";
}

const HeldDialogCase heldDialogCases[] = {
    {"SaveEntered", Chooser::Save, Into::Entered},
    {"SaveTyped", Chooser::Save, Into::Typed},
    {"AskSaveEntered", Chooser::AskSave, Into::Entered},
    {"OpenEntered", Chooser::Open, Into::Entered},
    {"OpenTyped", Chooser::Open, Into::Typed},
    {"FolderTyped", Chooser::Folder, Into::Typed},
    {"AskFolderEntered", Chooser::AskFolder, Into::Entered},
};

INSTANTIATE_TEST_SUITE_P(EveryChooser, HeldFolderDialogTest, ::testing::ValuesIn(heldDialogCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrova::test
