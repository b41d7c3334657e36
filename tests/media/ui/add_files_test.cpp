/*
 * Runs the whole way of adding files: a replaced file chooser gives the paths, AddBatchFiles
 * queues them, and the import runs FFmpeg on real clips while the test turns the event loop. An
 * import host records whether the wait window was open meanwhile. Chooser, host and module state
 * are shared, so they are put back at the end.
 */
#include "batch/module_state.h"
#include "controls/window_wait.h"
#include "ffmpeg/ui/ui_services.h"
#include "media/import_driver.h"
#include "media/import_host.h"
#include "media/ui/add_files_dialog.h"
#include "platform/user_folders.h"
#include "prefs/preferences.h"
#include "support/test_support.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

using namespace kestrova;

namespace {


// The flag is written anew on each progress report, so it holds what the latest one saw.
class WaitWatcher : public ImportHost {
public:
    void showProgress(const QString&) override { waitOpenDuringImport = WindowWait::existing() != nullptr; }
    // As the main window's host does.
    void closeWaitWindow() override { WindowWait::closeIfOpen(); }
    bool waitOpenDuringImport = false;
};

} // namespace

TEST(AddFiles, ChosenFilesAreImportedInOrderUnderTheWaitWindow)
{
    const QString ffmpeg = kestrova::test::findTool(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    InitialiseModuleState();
    ApplyStartupChoices();
    prefs() = Preferences{};
    CurrentEncodePresetName = QStringLiteral("kestrova test without preset");
    CurrentEncodeLoadMethode = 0;
    ASSERT_TRUE(platform::ensureUserDataFolder());
    CurrentFFmpegExecutable = makeFile(ffmpeg);
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.mp4"));
    const QString b = dir.filePath(QStringLiteral("b.mp4"));
    ASSERT_TRUE(kestrova::test::makeTestClip(a));
    ASSERT_TRUE(QFile::copy(a, b));
    WaitWatcher host;
    setImportHost(&host);

    QStringList starts;
    // Captured by reference, so a new value here changes what the chooser returns next; empty
    // stands for cancelled.
    QStringList answer;
    setFileChooserForTesting([&](const QString& start, const QString& title, const QString& filter, bool multiple) {
        starts << start;
        EXPECT_TRUE(title.isEmpty());
        EXPECT_TRUE(filter.isEmpty());
        EXPECT_TRUE(multiple);
        return answer;
    });
    QWidget main;
    main.resize(1000, 580);
    main.show();

    AddBatchFiles(&main); // cancelled
    EXPECT_TRUE(FilesToImport.empty());
    EXPECT_TRUE(BatchItems.isEmpty());

    // Not in alphabetical order, so a sorted import would fail the checks below.
    answer = {b, a};
    AddBatchFiles(&main);
    ASSERT_TRUE(kestrova::test::runEventsUntil([] { return !ImportIsRunning(); }, 60000));
    // Ends the test on a wrong count, before at(0) and at(1) reach for missing items.
    ASSERT_EQ(BatchItems.count(), 2);
    EXPECT_EQ(BatchItems.at(0)->sourcePath->path(), b);
    EXPECT_EQ(BatchItems.at(1)->sourcePath->path(), a);
    EXPECT_EQ(AddFilesFolder->path(), dir.path());
    // Counted from zero, this is the last file added.
    EXPECT_EQ(SelectedBatchIndex, 1);
    EXPECT_TRUE(host.waitOpenDuringImport);
    EXPECT_EQ(WindowWait::existing(), nullptr);

    AddBatchFiles(&main);
    EXPECT_EQ(starts.last(), dir.path());

    // The chooser refers to local variables and the host is one, so both are withdrawn before they
    // go out of scope.
    setFileChooserForTesting({});
    setImportHost(nullptr);
    InitialiseModuleState();
}
