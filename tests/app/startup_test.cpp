#include "app/appearance.h"
#include "app/application.h"
#include "app/fake_dialogs.h"
#include "app/file_types.h"
#include "app/image_assets.h"
#include "app/messages.h"
#include "app/theme.h"
#include "batch/batch_list_view.h"
#include "batch/state_reset.h"
#include "controls/page_panel.h"
#include "engine/batch_scheduler.h"
#include "platform/network_status.h"
#include "platform/user_folders.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/output_choice.h"
#include "prefs/preferences.h"
#include "prefs/settings_file.h"
#include "prefs/window_places.h"
#include "prefs/working_folders.h"
#include "support/main_window_fixture.h"
#include "ui/main/main_window.h"
#include "ui/main/main_window_startup.h"
#include "ui/main/mode_timer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStandardPaths>

#include <stdexcept>

using namespace kestrova;

namespace {

// An object whose every event handler fails.
class Failing : public QObject {
public:
    // Overriding event() itself makes the throw independent of the event's type, as it comes
    // before QObject can dispatch to a specific handler.
    bool event(QEvent*) override { throw std::runtime_error("handler failed"); }
};

class StartupTest : public test::MainWindowFixture {
protected:
    void SetUp() override
    {
        freshProgramState();
        setAppearanceSourceForTesting(&appearance);
        platform::setNetworkStatusForTesting(&network);
        setDialogsForTesting(&fakeDialogs);
        // The end of the program is counted instead of carried out, so a test can go on past it
        // and check how often it was asked for.
        setProgramEndForTesting([this] { ++programEnds; });
        // With the folder gone, each open is a first start unless the test puts files there
        // beforehand.
        QDir(platform::userDataFolder()).removeRecursively();
    }
    void TearDown() override
    {
        deleteMainWindow();
        setAppearanceSourceForTesting(nullptr);
        platform::setNetworkStatusForTesting(nullptr);
        setDialogsForTesting(nullptr);
        setProgramEndForTesting({});
        QDir(platform::userDataFolder()).removeRecursively();
        initialiseModuleState();
        batchScheduler().reset();
        test::MainWindowFixture::TearDown();
    }

    FixedAppearance appearance;
    platform::FakeNetworkStatus network;
    MainWindowStartup startup;
    FakeDialogs fakeDialogs;
    // An alias of the list inside fakeDialogs, not a copy, so messages recorded later show up
    // here.
    QStringList& messages = fakeDialogs.messages;
    int programEnds = 0;
};

} // namespace

TEST_F(StartupTest, FirstStartCreatesTheUserFolderAndShowsTheInstallPage)
{
    // Without this precondition a folder left from earlier would let the creation check below pass
    // for nothing.
    ASSERT_FALSE(QFileInfo::exists(platform::userDataFolder()));
    runApplicationOpen(startup);
    MainWindow* window = MainWindow::existing();
    ASSERT_TRUE(window);
    EXPECT_TRUE(QFileInfo(platform::userDataFolder()).isDir());
    EXPECT_EQ(outputChoices().CurrentEncodeContainer, QStringLiteral("MOV"));
    EXPECT_EQ(outputChoices().CurrentEncodePreset, QStringLiteral("MOV Container [.mov]"));
    EXPECT_EQ(outputChoices().CurrentEncodePresetName, QStringLiteral("MOV Container [.mov]"));
    EXPECT_EQ(outputChoices().CurrentEncodeLoadMethode, 1);
    EXPECT_EQ(outputChoices().WatchFolderEncodeContainer, QStringLiteral("MOV"));
    EXPECT_EQ(outputChoices().WatchFolderEncodepreset, QStringLiteral("MOV Container [.mov]"));
    EXPECT_EQ(outputChoices().WatchFolderEncodepresetName, QStringLiteral("MOV Container [.mov]"));
    EXPECT_EQ(outputChoices().WatchFolderEncodeLoadMethode, 1);
    EXPECT_EQ(batchListView().SelectedBatchIndex, -1);
    ASSERT_TRUE(workingFolders().OutputPath);
    EXPECT_TRUE(workingFolders().OutputPath->isFolder());
    // The preference is text, so it is compared with the folder's native path rather than with the
    // file object.
    EXPECT_EQ(prefs().PrefOutputFolder, workingFolders().OutputPath->nativePath());
    ASSERT_TRUE(workingFolders().AddFilesFolder);
    EXPECT_EQ(workingFolders().AddFilesFolder->path(), QDir::homePath());
    ASSERT_TRUE(workingFolders().AudioFilterFilesFolder);
    EXPECT_TRUE(workingFolders().AudioFilterFilesFolder->isFolder());
    // No ffmpeg is known: the install page.
    EXPECT_EQ(window->PagePanelCentre->selectedPanelIndex(), MainWindow::InstallFFmpegPage);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(StartupTest, AKnownFfmpegShowsTheDropMediaPage)
{
    // Set before the open, because the page is checked right after it with no events processed in
    // between by the test.
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(QStringLiteral("/usr/bin/ffmpeg"));
    runApplicationOpen(startup);
    EXPECT_EQ(MainWindow::instance().PagePanelCentre->selectedPanelIndex(), MainWindow::DropMediaPage);
}

// The events of the window's first frame, and the steps that wait for it.
static void drawFirstFrame()
{
    // Several passes, since handling one round of events can queue more work for the next.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

TEST_F(StartupTest, TheSilentUpdateCheckIsArmedOnlyWithANetworkOnceTheWindowIsDrawn)
{
    int checks = 0;
    network.connected = false;
    runApplicationOpen(startup);
    drawFirstFrame();
    // One counter serves both windows: the total of 1 at the end also shows that the offline start
    // added none.
    MainWindow::instance().updateCheckStarter = [&] { ++checks; };
    EXPECT_FALSE(MainWindow::instance().CheckOnlineGhost);
    EXPECT_EQ(MainWindow::instance().Updater->mode(), ModeTimer::ModeOff);
    // The offline window is removed so that the second open is checked on a window of its own.
    delete MainWindow::existing();

    network.connected = true;
    runApplicationOpen(startup);
    // The network is asked for after the first frame, not before.
    EXPECT_FALSE(MainWindow::instance().CheckOnlineGhost);
    drawFirstFrame();
    MainWindow& window = MainWindow::instance();
    // Replaced before the timer's action is called by hand below, so the action adds to the
    // counter. Calling it directly also spares the test the 1000 ms wait.
    window.updateCheckStarter = [&] { ++checks; };
    EXPECT_TRUE(window.CheckOnlineGhost);
    EXPECT_EQ(window.Updater->mode(), ModeTimer::ModeSingle);
    EXPECT_EQ(window.Updater->interval(), 1000);
    // It fires once and starts one check.
    window.Updater_Action();
    EXPECT_EQ(window.Updater->mode(), ModeTimer::ModeOff);
    EXPECT_EQ(checks, 1);
}

TEST_F(StartupTest, TheThemeFollowsTheAppearanceAtStartAndOnChange)
{
    appearance.dark = true;
    runApplicationOpen(startup);
    EXPECT_EQ(ThemeTextColor, QColor(0xC3, 0xC3, 0xC3));
    EXPECT_EQ(ListBackgroundColor, QColor(0x11, 0x11, 0x11));
    // The application's Open event ran the theme after the window's opening.
    EXPECT_EQ(IconButtonBorderColor, QColor(0x80, 0x80, 0x80));
    // Compared by address: the icon must be the very image that ImageAssets hands out, and a copy
    // with equal pixels would fail.
    EXPECT_EQ(IconHelp.get(), ImageAssets::help_32white().get());
    // The desktop switches to light: its palette change re-applies the theme.
    appearance.dark = false;
    // Handed straight to the handler, so the new colours can be checked at once without waiting
    // for the event loop.
    QEvent change(QEvent::ApplicationPaletteChange);
    EXPECT_FALSE(handleApplicationEvent(&change));
    EXPECT_EQ(ThemeTextColor, QColor(0, 0, 0));
    EXPECT_EQ(IconHelp.get(), ImageAssets::help_32().get());
    // Values copied when the window opened keep that appearance.
    EXPECT_EQ(MainWindow::instance().TitleLabel->palette().color(QPalette::WindowText), QColor(0xC3, 0xC3, 0xC3));
    // Quitting is never refused by the application.
    QEvent quit(QEvent::Quit);
    EXPECT_FALSE(handleApplicationEvent(&quit));
}

TEST_F(StartupTest, AnExceptionFromAnEventIsCaughtRecordedAndEndsTheProgram)
{
    Failing failing;
    QEvent event(QEvent::User);
    // The exception must stop inside the guard: one that escaped would fail the test before the
    // checks below. A caught one makes the call return false.
    EXPECT_FALSE(notifyGuarded(qobject_cast<QApplication*>(QCoreApplication::instance()), &failing, &event));
    EXPECT_TRUE(settingsGuards().UnhandledExceptionOccurred);
    EXPECT_EQ(programEnds, 1);
}

TEST_F(StartupTest, AfterACrashClosingTheWindowLeavesTheSettingsFileAlone)
{
    runApplicationOpen(startup);
    const QString path = platform::userDataFolder() + QStringLiteral("/kestrova5.ini");
    {
        // Written after the open, so the start cannot have read it. The inner scope closes the
        // file, which flushes it before the window's close is tried.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("previous settings\r\n");
    }
    Failing failing;
    QEvent event(QEvent::User);
    notifyGuarded(qobject_cast<QApplication*>(QCoreApplication::instance()), &failing, &event);
    ASSERT_TRUE(settingsGuards().UnhandledExceptionOccurred);
    // False lets the close go ahead: the recorded exception holds back the saving, not the
    // closing.
    EXPECT_FALSE(MainWindow::instance().Event_CancelClose(true));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("previous settings\r\n"));
}

TEST_F(StartupTest, ClosingTheWindowWritesTheSettingsFileUnlessTheyWereReset)
{
    runApplicationOpen(startup);
    const QString path = platform::userDataFolder() + QStringLiteral("/kestrova5.ini");
    // Shows that the open alone writes no settings file, so a file found later comes from a close.
    ASSERT_FALSE(QFileInfo::exists(path));
    settingsGuards().SettingsWereReset = true;
    EXPECT_TRUE(MainWindow::instance().close());
    EXPECT_FALSE(QFileInfo::exists(path));

    delete MainWindow::existing();
    // The flag is cleared by hand before the second start, leaving it as the difference between
    // the two closes.
    settingsGuards().SettingsWereReset = false;
    runApplicationOpen(startup);
    EXPECT_TRUE(MainWindow::instance().close());
    // QFileInfo gives size 0 for a missing file, so this one check covers both existence and
    // content.
    EXPECT_TRUE(QFileInfo(path).size() > 0);
    EXPECT_TRUE(messages.isEmpty());
}

// A kill between a save's write and its rename leaves the temporary file
// "kestrova5.ini.XXXXXX" beside the settings file: the next start removes
// it and reads the settings file as it was.
TEST_F(StartupTest, TheStartRemovesATemporaryLeftByAKilledSave)
{
    ASSERT_TRUE(platform::ensureUserDataFolder());
    const QString folder = platform::userDataFolder();
    // Two names end in a dot and six characters, as a temporary does, and must go, whatever file
    // they stand beside. The plain "/mine.prf" must survive, which shows that the clean-up goes by
    // the suffix.
    for (const char* name : {"/kestrova5.ini.Ab3dE9", "/mine.prf.x0Y1z2", "/mine.prf"}) {
        QFile file(folder + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("half");
    }
    runApplicationOpen(startup);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/kestrova5.ini.Ab3dE9")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/mine.prf.x0Y1z2")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/mine.prf")));
    QFile::remove(folder + QStringLiteral("/mine.prf"));
}

TEST_F(StartupTest, AnOrdinaryEventPassesThroughTheGuard)
{
    QObject plain;
    QEvent event(QEvent::User);
    // The flag and the count tell whether the guard stepped in, so the returned value is not
    // checked.
    notifyGuarded(qobject_cast<QApplication*>(QCoreApplication::instance()), &plain, &event);
    EXPECT_FALSE(settingsGuards().UnhandledExceptionOccurred);
    EXPECT_EQ(programEnds, 0);
}

// The program started and closed with nothing done in between, three times
// as three processes would (everything forgotten between them): from the
// first close on, the settings file stays byte-identical, the places of
// the windows never opened included.
TEST_F(StartupTest, AStartAndCloseWithNothingDoneLeaveTheSettingsFileByteIdentical)
{
    const QString path = platform::userDataFolder() + QStringLiteral("/kestrova5.ini");
    QByteArray first;
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        // On the first pass there is no window yet, and deleting a null pointer does nothing.
        delete MainWindow::existing();
        initialiseModuleState();
        batchScheduler().reset();
        // Preferences and window places go back to their defaults while the folder stays, so
        // passes 1 and 2 must get their values from the file the pass before wrote.
        prefs() = Preferences{};
        resetWindowPlacesForTesting();
        runApplicationOpen(startup);
        ASSERT_TRUE(MainWindow::instance().close());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Two empty files would compare equal, so emptiness is ruled out first.
        ASSERT_FALSE(bytes.isEmpty());
        if (run == 0)
            first = bytes;
        else {
            // Each later pass is held against pass 0, not its predecessor: a value that first
            // shifts between passes 1 and 2 still fails.
            EXPECT_EQ(bytes.toStdString(), first.toStdString());
        }
    }
}
