// The one way the program ends, and the finish notifications.

#include "app/main_window_host.h"
#include "frame_fixture.h"

#include "engine/after_job.h"
#include "engine/engine_host.h"
#include "platform/user_folders.h"
#include "prefs/settings_file.h"
#include "ui/filters/window_filters.h"
#include "ui/main/notification_center.h"
#include "ui/prefs/window_preferences.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTimer>

namespace kestrova::test {
namespace {

const QString kRefusal = QStringLiteral(
    "Encoding is in progress.\n\nYou cannot quit Kestrova when encoding is in progress.\nPlease wait until encoding is "
    "finished or cancel converting first.");

class QuitPathTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        ASSERT_TRUE(platform::ensureUserDataFolder());
        QFile::remove(settingsFilePath());
    }
    void TearDown() override
    {
        QFile::remove(settingsFilePath());
        WindowPreferences::destroyInstanceForTesting();
        FrameTest::TearDown();
    }
    static void writeSettings(const QByteArray& text)
    {
        QFile file(settingsFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    static QByteArray settingsText()
    {
        QFile file(settingsFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(QuitPathTest, ClosingWhileAnItemConvertsIsRefusedAndWritesNothing)
{
    writeSettings("earlier settings");
    MainWindow& window = MainWindow::instance();
    addItem(StatusEncoding, true);
    window.show();
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    ASSERT_EQ(messages, QStringList{kRefusal});
    EXPECT_EQ(settingsText(), QByteArray("earlier settings"));
    // A request to quit in any other way is refused the same way.
    EXPECT_FALSE(window.quitProgram());
    EXPECT_EQ(messages.size(), 2);
    EXPECT_EQ(settingsText(), QByteArray("earlier settings"));
}

TEST_F(QuitPathTest, QueuedItemsDoNotHoldTheCloseAndTheSettingsAreWritten)
{
    MainWindow& window = MainWindow::instance();
    addItem(StatusQueued);
    window.showNotification(makeFile(QStringLiteral("/tmp/some.mov")));
    ASSERT_TRUE(window.Center);
    window.show();
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(settingsFilePath()));
    EXPECT_TRUE(settingsText().contains("<key>"));
    EXPECT_FALSE(window.Center); // released on the way out
}

TEST_F(QuitPathTest, AfterAResetOrACrashNothingIsWritten)
{
    for (bool* flag : {&settingsGuards().SettingsWereReset, &settingsGuards().UnhandledExceptionOccurred}) {
        settingsGuards().SettingsWereReset = false;
        settingsGuards().UnhandledExceptionOccurred = false;
        *flag = true;
        delete MainWindow::existing();
        MainWindow& window = MainWindow::instance();
        window.show();
        EXPECT_TRUE(window.close());
        EXPECT_FALSE(QFileInfo::exists(settingsFilePath()));
    }
}

// The "Quit" after the batch and the reset of the preferences end the
// program through the same path, after the event that asked for it.
TEST_F(QuitPathTest, TheOtherQuitRequestsGoThroughTheSamePath)
{
    MainWindow& window = MainWindow::instance();
    window.show();
    window.CanvasSettings_MouseDown(1, 1); // opens the preferences
    WindowPreferences* preferences = WindowPreferences::existing();
    ASSERT_TRUE(preferences);

    auto converting = addItem(StatusEncoding, true);
    engineHost().quitApplication();
    EXPECT_TRUE(window.isVisible()) << "nothing happens inside the job's ending";
    runPendingEvents();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(messages, QStringList{kRefusal});

    converting->IsConverting = false;
    converting->status = StatusIdle;
    mainWindowHost().requestQuit(); // the way the preferences window's reset ends the program
    runPendingEvents();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(QFileInfo::exists(settingsFilePath()));
}

TEST_F(QuitPathTest, AShownFilterWindowDoesNotHoldTheQuit)
{
    MainWindow& window = MainWindow::instance();
    window.show();
    WindowFilters& filters = WindowFilters::instance();
    filters.show();
    // The quit asks every window to close; the filter window's own close
    // button only hides it, but this close is let through.
    QTimer::singleShot(0, &window, [&] { EXPECT_TRUE(window.quitProgram()); });
    // A held quit would leave the program's event loop running.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    guard.start(patientMs(20000));
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(filters.isVisible());
    delete WindowFilters::existing();
}

TEST_F(FrameTest, AFinishedFileIsAnnouncedWhileTheOptionIsOn)
{
    MainWindow& window = MainWindow::instance();
    BatchItem item;
    item.outputFile = makeFile(QStringLiteral("/media/out folder/Holiday <1> & more.mov"));

    prefs().PrefShowNotification = false;
    engine::notifyFinished(item);
    EXPECT_TRUE(notifications.shown.empty());
    EXPECT_FALSE(window.Center);

    prefs().PrefShowNotification = true;
    engine::notifyFinished(item);
    engine::notifyFinished(item);
    ASSERT_EQ(notifications.shown.size(), 2u);
    EXPECT_EQ(notifications.shown[0].title, QStringLiteral("Finished Processing"));
    EXPECT_EQ(notifications.shown[0].body, QStringLiteral("Holiday <1> & more.mov"));
    // The program's icon, written into the per-user folder.
    EXPECT_EQ(notifications.shown[0].iconPath,
              QDir(platform::userDataFolder()).filePath(QStringLiteral("AboutIcon.png")));
    EXPECT_EQ(QImageReader(notifications.shown[0].iconPath).format(), QByteArray("png"));
    ASSERT_TRUE(window.Center);
    EXPECT_EQ(window.Center->applicationName(), QStringLiteral("Kestrova"));
    EXPECT_EQ(window.Center->applicationId(), QStringLiteral("Quillmar.A.B.3.0"));
    ASSERT_TRUE(window.currentNotification);
    EXPECT_EQ(window.currentNotification->Text.value(1), QStringLiteral("Holiday <1> & more.mov"));

    // Nothing that goes wrong reaches the job.
    window.showNotification(nullptr);
    EXPECT_EQ(notifications.shown.size(), 2u);
}

} // namespace
} // namespace kestrova::test
