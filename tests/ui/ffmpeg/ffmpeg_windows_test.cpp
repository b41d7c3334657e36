/*
 * Drives the FFmpeg manager, add and install windows with small shell scripts, or an installed
 * ffmpeg, as the executables. A test fills the shared executable list or goes through a window,
 * triggers an action, and runs the event loop until the work done beside the window has ended. It
 * then compares the list, the executable in use and the window's text. Dialogs and the web browser
 * are fakes that record what they were asked and give prepared answers. The list, the preferences
 * and the manager window outlive a test, so the fixture resets them, and rows pushed straight into
 * the list need reloadRows() before the manager shows them.
 */
#include "app/fake_dialogs.h"
#include "app/messages.h"
#include "app/ui_services.h"
#include "batch/batch_list.h"
#include "batch/state_reset.h"
#include "ffmpeg/checksum.h"
#include "ffmpeg/diagnosis.h"
#include "ffmpeg/executables.h"
#include "ffmpeg/ffmpeg_check.h"
#include "ffmpeg/package_builds.h"
#include "platform/fake_process_runner.h"
#include "platform/user_folders.h"
#include "platform/web_browser.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/preferences.h"
#include "records/batch_item.h"
#include "support/modal_answers.h"
#include "support/test_support.h"
#include "ui/ffmpeg/window_add_ffmpeg.h"
#include "ui/ffmpeg/window_ffmpeg_manager.h"
#include "ui/ffmpeg/window_install_ffmpeg.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace kestrova;

namespace {

// Writes an executable shell script and returns its path, so that a call can be used directly as
// an argument. An empty body leaves just the interpreter line: such a script prints nothing and
// exits with 0.
QString script(const QString& path, const QByteArray& body)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\n" + body);
    // Closing writes out what is still buffered, and Linux can refuse to run a file that is open
    // for writing.
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Gives each test empty module state, default preferences, a folder of its own and fake dialogs.
// The references at the end are short names for the lists inside the two fakes.
class FFmpegWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        initialiseModuleState();
        prefs() = Preferences{};
        // Information read from an executable is kept between calls, so an entry from an earlier
        // test could answer in place of a fresh read.
        clearExecutableInfoCache();
        // A fatal failure in SetUp() keeps the test body from running. The copy made by the add
        // window goes into this folder.
        ASSERT_TRUE(platform::ensureUserDataFolder());
        setDialogsForTesting(&dialogs);
        platform::setWebBrowserForTesting(&browser);
        // The manager is one window shared by the tests, so it has to drop the rows of the test
        // before.
        WindowFFmpegManager::instance().reloadRows();
    }
    void TearDown() override
    {
        // Both fakes are members of the fixture and die with it, so the program must let go of
        // their addresses first.
        setDialogsForTesting(nullptr);
        platform::setWebBrowserForTesting(nullptr);
        WindowFFmpegManager::instance().hide();
        initialiseModuleState();
        prefs() = Preferences{};
    }
    QString path(const QString& n) const { return dir.filePath(n); }

    // Removed with its contents when the fixture is destroyed. The slow script below watches for
    // that to know when to give up.
    QTemporaryDir dir;
    FakeDialogs dialogs; // questions answered with `answers`, then with their Cancel
    platform::FakeWebBrowser browser;
    // These references bind to members of dialogs and browser, so those two must stay declared
    // above them.
    QStringList& messages = dialogs.messages;
    QStringList& questions = dialogs.questions;
    QStringList& pages = browser.opened;
    QStringList& chooserStarts = dialogs.chooserStarts;
    QStringList& chooserTitles = dialogs.chooserTitles;
    // The files the fake chooser hands out. An empty list stands for a chooser that was cancelled.
    QStringList& chosen = dialogs.chosenFiles;
    QList<int>& answers = dialogs.answers;
};

} // namespace

// Tells apart the row selected and the executable in use: a click sets both, the header button
// just the second.
TEST_F(FFmpegWindows, ManagerListsRowsAndShowsTheChosenRowsInformation)
{
    WindowFFmpegManager& m = WindowFFmpegManager::instance();
    EXPECT_EQ(m.windowTitle(), QStringLiteral("FFmpeg Manager"));
    EXPECT_EQ(m.size(), QSize(944, 710));
    EXPECT_EQ(m.PopupMenuSHA->selectedText(), QStringLiteral("SHA256"));
    const QString a = script(path(QStringLiteral("a")), "echo 'ffmpeg version A'\n");
    const QString b = script(path(QStringLiteral("b")), "echo 'ffmpeg version B'\n");
    // A row is a name, a path and a flag for being the selected one. Setting the flag on b is what
    // makes row 1 come up selected after the reload.
    ffmpegExecutableList().push_back({QStringLiteral("a"), a, false});
    ffmpegExecutableList().push_back({QStringLiteral("b"), b, true});
    m.reloadRows();
    ASSERT_EQ(m.FFmpegVersionList->topLevelItemCount(), 2);
    EXPECT_EQ(m.FFmpegVersionList->topLevelItem(1)->text(1), b);
    EXPECT_TRUE(m.FFmpegVersionList->topLevelItem(1)->isSelected());

    m.FFmpegVersionList_CellClick(0);
    EXPECT_EQ(ffmpegCapabilities().CurrentFFmpegExecutable->path(), a);
    EXPECT_EQ(selectedExecutableRow(), 0);
    // The click returns before the executable has been read, so the text has to be waited for.
    ASSERT_TRUE(kestrova::test::runEventsUntil([&] { return !m.FFmpegInfoScreen->text().isEmpty(); }));
    EXPECT_TRUE(m.FFmpegInfoScreen->text().startsWith(QStringLiteral("HASH SHA256\n")));
    EXPECT_TRUE(m.FFmpegInfoScreen->text().contains(QStringLiteral("ffmpeg version A")));

    // The header button: row 0 in use, the selection as it was.
    m.FFmpegVersionList_CellClick(1);
    // After the click on row 1 the file b was in use. The button puts a back in use, yet row 1
    // stays selected.
    m.showForHeaderButton();
    EXPECT_TRUE(m.isVisible());
    EXPECT_EQ(ffmpegCapabilities().CurrentFFmpegExecutable->path(), a);
    EXPECT_EQ(selectedExecutableRow(), 1);

    // Closing only hides it.
    m.close();
    EXPECT_FALSE(m.isVisible());
    EXPECT_EQ(WindowFFmpegManager::existing(), &m);
}

// The header button shows the window with its rows while the executable's
// codec list is still being read: an ffmpeg that answers only once a gate
// file is there keeps nothing of the window waiting, and its text comes in
// when it has answered.
TEST_F(FFmpegWindows, TheHeaderButtonShowsTheWindowBeforeTheCodecListIsRead)
{
    WindowFFmpegManager& m = WindowFFmpegManager::instance();
    const QString gate = path(QStringLiteral("gate"));
    // It gives up once the test's folder is gone, so that a read the window
    // started (the stream table's facts) does not wait for ever past the test.
    const QString folder = QFileInfo(gate).absolutePath();
    // The script looks for the gate every 0.05 seconds. Once the gate is there the loop ends and
    // the version line is printed; if the folder goes first, it exits with 1 and prints nothing.
    const QString slow = script(path(QStringLiteral("slow")),
                                "while [ ! -e '" + gate.toUtf8() + "' ]; do [ -d '" + folder.toUtf8()
                                    + "' ] || exit 1; sleep 0.05; done\necho 'ffmpeg version S'\n");
    ffmpegExecutableList().push_back({QStringLiteral("slow"), slow, true});
    m.reloadRows();
    bool shown = false;
    const QMetaObject::Connection watch = QObject::connect(&m, &WindowFFmpegManager::infoShown, [&] { shown = true; });

    m.showForHeaderButton();
    // No events are run between the call and these checks, and the gate does not exist yet, so a
    // window that waited for the script could not get this far.
    EXPECT_TRUE(m.isVisible());
    ASSERT_EQ(m.FFmpegVersionList->topLevelItemCount(), 1);
    EXPECT_EQ(ffmpegCapabilities().CurrentFFmpegExecutable->path(), slow);
    EXPECT_FALSE(shown) << "the codec list was read before the window came back";
    EXPECT_EQ(m.FFmpegInfoScreen->text(), QString());

    // Creates an empty file and closes it again at the end of the statement. The script tests just
    // for its existence.
    QFile(gate).open(QIODevice::WriteOnly);
    ASSERT_TRUE(kestrova::test::runEventsUntil([&] { return shown; }, kestrova::test::patientMs(30000)));
    EXPECT_TRUE(m.FFmpegInfoScreen->text().startsWith(QStringLiteral("HASH SHA256\n")));
    EXPECT_TRUE(m.FFmpegInfoScreen->text().contains(QStringLiteral("ffmpeg version S")));
    // Kept: shown at once the next time.
    shown = false;
    // The text is checked without running events in between, so it must come from what the first
    // read left behind.
    m.showForHeaderButton();
    EXPECT_TRUE(m.FFmpegInfoScreen->text().contains(QStringLiteral("ffmpeg version S")));
    QObject::disconnect(watch);
}

// Answers are button numbers, used up in the order the questions come. Three rounds go one step
// further each time: cancel at once, cancel at the second question, then remove.
TEST_F(FFmpegWindows, RemovingTheLastExecutableAsksTwiceAndEmptiesTheBatch)
{
    WindowFFmpegManager& m = WindowFFmpegManager::instance();
    const QString a = script(path(QStringLiteral("a")), "echo 'ffmpeg version A'\n");
    ffmpegExecutableList().push_back({QStringLiteral("a"), a, true});
    // No row is clicked in this test, so the executable in use is set by hand.
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(a);
    m.reloadRows();
    BatchItems.append(std::make_shared<BatchItem>());

    answers = {1}; // cancel the first question
    m.RemoveButton_Action();
    EXPECT_EQ(questions, QStringList{QStringLiteral("Are you sure you want to delete the last FFmpeg file?")});
    EXPECT_EQ(BatchItems.count(), 1);

    // The fake adds to this list on every question, so it is emptied to count those of the next
    // round alone.
    questions.clear();
    answers = {0, 1}; // remove, then cancel the removal question
    m.RemoveButton_Action();
    EXPECT_EQ(questions.size(), 2);
    EXPECT_EQ(questions[1], QStringLiteral("Remove FFmpeg."));
    // Agreeing to the first question empties the batch, even though the second was cancelled and
    // the executable is still listed.
    EXPECT_TRUE(BatchItems.isEmpty());
    EXPECT_EQ(ffmpegExecutableList().size(), 1u);

    answers = {0, 2}; // remove, "Remove FFmpeg file" (not in the per-user folder: kept on disk)
    m.RemoveButton_Action();
    EXPECT_TRUE(ffmpegExecutableList().empty());
    EXPECT_EQ(m.FFmpegVersionList->topLevelItemCount(), 0);
    EXPECT_FALSE(ffmpegCapabilities().CurrentFFmpegExecutable);
    EXPECT_EQ(m.FFmpegInfoScreen->text(), QString());
    EXPECT_TRUE(QFileInfo::exists(a));
}

// A file that is gone stays listed, marked, until the user removes it; it
// is never taken in use, and removing it leaves the one in use.
TEST_F(FFmpegWindows, AMissingFileIsListedMarkedAndCanBeRemoved)
{
    WindowFFmpegManager& m = WindowFFmpegManager::instance();
    const QString a = script(path(QStringLiteral("a")), "echo 'ffmpeg version A'\n");
    const QString gone = path(QStringLiteral("gone"));
    ffmpegExecutableList().push_back({QStringLiteral("a"), a, true});
    // The fourth value marks the row as missing; the other rows leave it at its default. Nothing
    // is ever written at this path.
    ffmpegExecutableList().push_back({QStringLiteral("old"), gone, false, true});
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(a);
    m.reloadRows();
    ASSERT_EQ(m.FFmpegVersionList->topLevelItemCount(), 2);
    EXPECT_EQ(m.FFmpegVersionList->topLevelItem(1)->text(0), QStringLiteral("old (missing)"));

    // The click highlights the row and shows its path, but the row in use stays 0. The highlight
    // in the list and selectedExecutableRow() can therefore differ.
    m.FFmpegVersionList_CellClick(1);
    EXPECT_EQ(ffmpegCapabilities().CurrentFFmpegExecutable->path(), a) << "a missing file is not taken in use";
    EXPECT_EQ(selectedExecutableRow(), 0);
    EXPECT_TRUE(m.FFmpegVersionList->topLevelItem(1)->isSelected());
    EXPECT_TRUE(m.FFmpegInfoScreen->text().contains(gone));

    // A single answer must be enough: a further question would get its Cancel and the row would
    // stay. The button acts on the highlighted row 1, not on row 0, which is in use.
    answers = {0}; // "Remove from FFmpeg Manager"
    m.RemoveButton_Action();
    // Fatal, because the next line reads element 0.
    ASSERT_EQ(ffmpegExecutableList().size(), 1u);
    EXPECT_EQ(ffmpegExecutableList()[0].path, a);
    EXPECT_EQ(selectedExecutableRow(), 0);
    ASSERT_TRUE(ffmpegCapabilities().CurrentFFmpegExecutable);
    EXPECT_EQ(ffmpegCapabilities().CurrentFFmpegExecutable->path(), a);
}

// The action returns at once with a waiting text, and the report follows through the event loop,
// announced by diagnosisFinished.
TEST_F(FFmpegWindows, DiagnosisReplacesTheWaitTextWithTheReport)
{
    WindowFFmpegManager& m = WindowFFmpegManager::instance();
    const QString exe = script(path(QStringLiteral("ffmpeg")), "exit 0\n");
    ffmpegExecutableList().push_back({QStringLiteral("ffmpeg"), exe, true});
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(exe);
    m.reloadRows();
    platform::FakeRunnerFactory fakes;
    bool finished = false;
    const QMetaObject::Connection done =
        QObject::connect(&m, &WindowFFmpegManager::diagnosisFinished, [&] { finished = true; });
    m.DiagnosticButton_Action();
    EXPECT_EQ(m.FFmpegInfoScreen->text(), diagnosisWaitText());
    // The button stays off while the diagnosis runs, so a second one cannot be started from it.
    EXPECT_FALSE(m.DiagnosticButton->isEnabled());
    kestrova::test::runEventsUntil([&] { return finished; }, 30000);
    // The manager outlives this test and the lambda writes to a local variable, so the connection
    // is cut before the assertion that could leave the function early.
    QObject::disconnect(done);
    ASSERT_TRUE(finished);
    EXPECT_TRUE(m.FFmpegInfoScreen->text().startsWith(
        QStringLiteral("Diagnostic results for the selected FFmpeg file (ffmpeg)")));
    EXPECT_TRUE(m.FFmpegInfoScreen->text().contains(QStringLiteral("H264 NVEnc")));
    EXPECT_TRUE(m.DiagnosticButton->isEnabled());
}

// Goes through the add window's outcomes in turn: cancelled, refused, registered in place,
// registered as a copy, and a copy that already exists. The list grows along the way, so the order
// of the steps matters.
TEST_F(FFmpegWindows, AddWindowRegistersAFileInPlaceOrAsACopy)
{
    if (kestrova::test::findTool(QStringLiteral("ffmpeg")).isEmpty()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    const QString ffmpeg = kestrova::test::findTool(QStringLiteral("ffmpeg"));
    WindowAddFFmpeg& add = WindowAddFFmpeg::instance();

    // Cancelled dialog: nothing.
    chosen.clear();
    add.SelectFFmpeg();
    EXPECT_TRUE(add.addFFmpegPath.isEmpty());
    EXPECT_FALSE(add.isVisible());
    EXPECT_EQ(chooserTitles, QStringList{QStringLiteral("Choose a working ffmpeg executable.")});

    // A script that prints nothing is refused, the list stays empty.
    add.prepareFor(script(path(QStringLiteral("silent")), ""));
    add.UseButton_Action(); // checked beside the window
    // The check runs beside the window, so its message and the list can be looked at only once
    // registering() is false again.
    ASSERT_TRUE(kestrova::test::runEventsUntil([&add] { return !add.registering(); }, 60000));
    EXPECT_EQ(messages, QStringList{notAnFFmpegFileText()});
    EXPECT_TRUE(ffmpegExecutableList().empty());

    // Debian's ffmpeg, in place.
    add.prepareFor(ffmpeg);
    // Worked out beside the window.
    ASSERT_TRUE(kestrova::test::runEventsUntil([&add] { return !add.workingOutChecksum(); }, 60000));
    // The label holds the path, an empty line and then the name of the chosen algorithm.
    EXPECT_TRUE(add.LabelChecksum->text().startsWith(ffmpeg + QStringLiteral("\r\n\r\nSHA256 Checksum: \n")));
    add.UseButton_Action();
    ASSERT_TRUE(kestrova::test::runEventsUntil([&add] { return !add.registering(); }, 60000));
    ASSERT_EQ(ffmpegExecutableList().size(), 1u);
    EXPECT_EQ(ffmpegExecutableList()[0].path, ffmpeg);
    EXPECT_TRUE(WindowFFmpegManager::instance().isVisible());
    // After a registration the text begins with the version itself, while a click on a row puts
    // the HASH lines first.
    EXPECT_TRUE(WindowFFmpegManager::instance().FFmpegInfoScreen->text().startsWith(QStringLiteral("ffmpeg version")));

    // A copy; an existing copy of the same name is only replaced when the user says so.
    const QString build = script(path(QStringLiteral("ffmpeg-static")), "echo 'ffmpeg version 9 static'\n");
    add.prepareFor(build);
    // The file is copied into the per-user folder under its own name, and the copy is what gets
    // listed and taken in use, not the source.
    add.UseAndCopyButton_Action();
    ASSERT_TRUE(kestrova::test::runEventsUntil([&add] { return !add.registering(); }, 60000));
    const QString copy = platform::userDataFolder() + QStringLiteral("/ffmpeg-static");
    ASSERT_EQ(ffmpegExecutableList().size(), 2u);
    EXPECT_EQ(ffmpegExecutableList()[1].path, copy);
    EXPECT_EQ(ffmpegCapabilities().CurrentFFmpegExecutable->path(), copy);
    // Button 1 declines the replacement, so the list must stay at two rows.
    answers = {1};
    add.prepareFor(build);
    add.UseAndCopyButton_Action();
    ASSERT_TRUE(kestrova::test::runEventsUntil([&add] { return !add.registering(); }, 60000));
    // The list covers the whole test, so a single entry also shows that the first copy asked
    // nothing.
    EXPECT_EQ(questions, QStringList{QStringLiteral("ffmpeg-static already exists")});
    EXPECT_EQ(ffmpegExecutableList().size(), 2u);
}

// The user's path from the open manager: "Add FFmpeg" opens the install
// window, its first button the file chooser and the add window, "Use"
// registers the file. The registration alone closes both windows and
// brings the new row into the manager's list.
TEST_F(FFmpegWindows, RegisteringThroughTheAddWindowRefreshesTheOpenManagerAndClosesTheWindows)
{
    const QString ffmpeg = kestrova::test::findTool(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    WindowFFmpegManager& m = WindowFFmpegManager::instance();
    m.show();
    ASSERT_EQ(m.FFmpegVersionList->topLevelItemCount(), 0);
    chosen = {ffmpeg};

    bool installShown = false;
    bool addShown = false;
    QPointer<WindowInstallFFmpeg> install;
    // The answer must be arranged before the click that opens the window, because that click does
    // not return while the modal window is open. The one for the add window is nested for the same
    // reason.
    kestrova::test::answerNextModal<WindowInstallFFmpeg>([&](WindowInstallFFmpeg& window) {
        installShown = true;
        // A QPointer turns null when its window is destroyed, which is how the closing is proved
        // further down.
        install = &window;
        kestrova::test::answerNextModal<WindowAddFFmpeg>([&](WindowAddFFmpeg& add) {
            addShown = add.isVisible();
            // This is the last action taken here. Nothing in the test closes a window, so both
            // must close by themselves once the file is registered, or the outer click would not
            // return.
            add.UseButton->click(); // "Use"
        });
        window.AddExecutableButton->click(); // "Add an ffmpeg executable…"
    });
    m.AddButton->click(); // "Add FFmpeg": returns once the install window has closed

    EXPECT_TRUE(installShown);
    EXPECT_TRUE(addShown);
    EXPECT_TRUE(install.isNull()) << "the install window stayed open";
    // The add window is a kept instance, so it is checked for being hidden, while the install
    // window is checked for being gone.
    EXPECT_FALSE(WindowAddFFmpeg::instance().isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(m.FFmpegVersionList->topLevelItemCount(), 1);
    // The list shows the path with the platform's separators, while the record keeps the form with
    // slashes.
    EXPECT_EQ(m.FFmpegVersionList->topLevelItem(0)->text(1), QDir::toNativeSeparators(ffmpeg));
    EXPECT_TRUE(m.FFmpegVersionList->topLevelItem(0)->isSelected());
    EXPECT_TRUE(m.FFmpegInfoScreen->text().startsWith(QStringLiteral("ffmpeg version")));
    EXPECT_TRUE(m.isVisible());
    ASSERT_TRUE(ffmpegCapabilities().CurrentFFmpegExecutable);
    EXPECT_EQ(ffmpegCapabilities().CurrentFFmpegExecutable->path(), ffmpeg);
}

// The checksum choice is the ffmpeg module's: the manager's pop-up sets it
// and the add window reads it there, without reaching into the manager.
TEST_F(FFmpegWindows, TheChecksumChoiceIsKeptWithTheOtherFFmpegChoices)
{
    // Row 3 of the pop-up is MD5 and row 1 is SHA256. Setting the row must reach the shared choice
    // without a further step.
    WindowFFmpegManager::instance().PopupMenuSHA->setSelectedRowIndex(3);
    EXPECT_EQ(chosenChecksumAlgorithm(), QStringLiteral("MD5"));
    WindowAddFFmpeg& add = WindowAddFFmpeg::instance();
    const QString file = script(path(QStringLiteral("f")), "");
    add.prepareFor(file);
    // The heading names the algorithm as soon as prepareFor() returns, so there is no need to wait
    // for the checksum, and the file's contents do not matter.
    EXPECT_TRUE(add.LabelChecksum->text().contains(QStringLiteral("MD5 Checksum: ")))
        << add.LabelChecksum->text().toStdString();
    // Changes the choice without the pop-up; the add window must read it afresh at the next
    // prepareFor().
    chooseChecksumRow(1);
    add.prepareFor(file);
    EXPECT_TRUE(add.LabelChecksum->text().contains(QStringLiteral("SHA256 Checksum: ")));
    // The manager lives on after this test, and another test expects its pop-up to stand at
    // SHA256.
    WindowFFmpegManager::instance().PopupMenuSHA->setSelectedRowIndex(1);
}

// Covers the help pages first, then a rejected local build, and last the distribution's build,
// which needs that file on the machine.
TEST_F(FFmpegWindows, InstallWindowPagesAndBuilds)
{
    WindowInstallFFmpeg window;
    EXPECT_EQ(window.size(), QSize(506, 604));
    EXPECT_EQ(window.DistributionBuildButton->text(), QStringLiteral("Add Debian FFmpeg Build"));
    EXPECT_TRUE(window.AddExecutableButton->isDefault());
    window.show();
    // Escape closes an ordinary QDialog, but this window has to stay open.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&window, &escape);
    EXPECT_TRUE(window.isVisible());
    // The order matters: the first six pages opened are compared with pageAddresses() in sequence.
    for (PushButton* b : {window.GitHubBuildsButton, window.StaticBuildsButton, window.FFmpegDownloadsButton,
                          window.VideoHelpButton, window.BuildScriptButton, window.CompileGuideButton,
                          window.DistributionHelpButton, window.PathHelpButton, window.LocalHelpButton})
        b->click();
    EXPECT_EQ(pages.size(), 9);
    // A set drops duplicates, so nine entries mean that no two buttons open the same page.
    EXPECT_EQ(QSet<QString>(pages.begin(), pages.end()).size(), 9);
    EXPECT_EQ(pages.mid(0, 6), WindowInstallFFmpeg::pageAddresses());
    // The "?" lies over the right end of its button.
    EXPECT_EQ(window.DistributionHelpButton->parentWidget(), window.DistributionBuildButton);
    // The "?" is a child of the build button, so this rectangle is in that button's coordinates.
    EXPECT_EQ(window.DistributionHelpButton->geometry(), QRect(386, 6, 28, 22));

    // A local build: cancelled chooser does nothing; a non-ffmpeg is rejected.
    chosen.clear();
    window.LocalBuildButton_Action();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(chooserTitles.last(), localBuildChooserTitle());
    chosen = {script(path(QStringLiteral("ffmpeg")), "echo nope\n")};
    // The file is named ffmpeg and runs without error, but it prints "nope", so the name alone
    // must not get it accepted.
    window.LocalBuildButton_Action(); // looked at and checked beside the window
    ASSERT_TRUE(kestrova::test::runEventsUntil([&window] { return !window.addingBuild(); }, 60000));
    EXPECT_EQ(messages, QStringList{notAnFFmpegBuildText()});
    EXPECT_TRUE(ffmpegExecutableList().empty());

    // Skipping leaves the test body here, which is why the checks that need no installed ffmpeg
    // come first.
    if (!QFileInfo::exists(distributionFFmpegPath())) {
        GTEST_SKIP() << "no distribution ffmpeg";
    }
    // The rejection above is still recorded and would break the comparison with a single message.
    messages.clear();
    // Makes sure the window is visible before the action, so that finding it hidden at the end
    // shows that a successful add closes it.
    window.show();
    window.DistributionBuildButton_Action();
    ASSERT_TRUE(kestrova::test::runEventsUntil([&window] { return !window.addingBuild(); }, 60000));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Successfully added a Debian build FFmpeg file.")});
    ASSERT_EQ(ffmpegExecutableList().size(), 1u);
    EXPECT_EQ(ffmpegExecutableList()[0].path, distributionFFmpegPath());
    EXPECT_FALSE(window.isVisible());
}
