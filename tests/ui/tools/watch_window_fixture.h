#pragma once

// The watch-folders window with the main window: its controller on the
// program's services, except that its timers and its folders' watchers do
// not run by themselves (the test scans and ticks); and files encoded end
// to end through it with the program's ffmpeg.

#include "tools_ui_fixture.h"

#include "batch/batch_list.h"
#include "batch/batch_state.h"
#include "media/import_driver.h"
#include "platform/user_folders.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/working_folders.h"
#include "presets/preset_trust.h"
#include "records/batch_item.h"
#include "support/test_support.h"
#include "tools/watch_folders.h"
#include "ui/main/settings_list.h"
#include "ui/tools/window_watch_folder.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QPointer>

#include <algorithm>

namespace kestrova::test {

class WatchWindowTest : public MainWindowToolsTest {
protected:
    void SetUp() override
    {
        MainWindowToolsTest::SetUp();
        // A test may have left a folder in a file's place.
        for (const char* name : {WatchFoldersFileName, WatchDataFileName, WatchLogFileName, WatchKnownFileName}) {
            QDir(watchFilePath(name)).removeRecursively();
            QFile::remove(watchFilePath(name));
        }
        // A window an earlier test's import made holds the program's own
        // services.
        delete WindowWatchFolderNew::existing();
        WatchFoldersLoaded = false;
        WindowWatchFolderNew::setServicesForTesting([this] {
            WatchFolderServices s = WatchFolderServices::program();
            s.makeWatcher = [this]() -> std::unique_ptr<platform::DirectoryWatcher> {
                auto watcher = std::make_unique<platform::PollingDirectoryWatcher>(nullptr, false);
                watchers.push_back(watcher.get());
                return watcher;
            };
            s.timersRun = false;
            // The tests read the watch files back as each step ends.
            s.savesBeside = false;
            // A look that takes long on a busy machine is no folder that
            // does not answer.
            s.lookBound = std::chrono::milliseconds(qint64(30000 * machineSlowness()));
            return s;
        });
    }
    void TearDown() override
    {
        delete WindowWatchFolderNew::existing();
        WindowWatchFolderNew::setServicesForTesting({});
        WatchFoldersLoaded = false;
        MainWindowToolsTest::TearDown();
    }

    static WindowWatchFolderNew& watch() { return WindowWatchFolderNew::instance(); }
    static WatchFolderController& controller() { return watch().controller(); }

    QString emptyFolder(const QString& name)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }
    // Add Folder, answered with `folder`, once its first listing has
    // answered beside the window.
    void addFolder(const QString& folder)
    {
        fakeDialogs.chosenFolder = folder;
        watch().AddFolderButton_Action();
        waitForLooks();
    }
    static void waitForLooks()
    {
        EXPECT_TRUE(runEventsUntil([] { return !controller().looking(); }, 30000));
    }

    static void write(const QString& folder, const QString& name, const QByteArray& bytes)
    {
        QFile file(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // One check of every folder after its watcher has looked at the tree
    // (a window made anew takes its folders' first listings first).
    void scanFolders()
    {
        waitForLooks();
        for (const QPointer<platform::PollingDirectoryWatcher>& watcher : watchers) {
            if (watcher)
                watcher->rescanNow();
        }
        for (const auto& item : controller().WatchFolder) {
            if (item->WFTimer())
                item->WFTimer()->fire();
        }
    }
    // One tick, and the looks it asked beside the window answered.
    void tick()
    {
        controller().TimerCheckFilesToSend().fire();
        waitForLooks();
    }

    QStringList statuses()
    {
        QStringList found;
        for (const PendingFile& row : controller().pendingFiles())
            found << row.status;
        return found;
    }

    std::vector<QPointer<platform::PollingDirectoryWatcher>> watchers;
};

// Files encoded end to end: the program's ffmpeg, outputs in "out".
class WatchEncodeTest : public WatchWindowTest {
protected:
    void SetUp() override
    {
        WatchWindowTest::SetUp();
        if (findTool(QStringLiteral("ffmpeg")).isEmpty() || findTool(QStringLiteral("ffprobe")).isEmpty()) {
            GTEST_SKIP() << "ffmpeg is not installed";
        }
        ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(findTool(QStringLiteral("ffmpeg")));
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("out"))));
        workingFolders().OutputPath = makeFile(dir.filePath(QStringLiteral("out")));
    }

    // A folder with the preset, watched and enabled.
    QString watchedWith(const QString& name, const QString& preset)
    {
        const QString folder = emptyFolder(name);
        addFolder(folder);
        const size_t row = controller().WatchFolder.size() - 1;
        controller().WatchFolder[row]->WatchFolderPreset = preset;
        controller().saveFolderList();
        if (!controller().enabled())
            watch().CheckBoxEnableWatchFolder->setChecked(true);
        return folder;
    }
    // The user preset "Slow MP4": the MP4 preset reading its source at the
    // source's own pace (-re), so that a job runs while others wait.
    bool saveSlowMp4Preset()
    {
        QByteArray slow = readAll(platform::programPresetsFolder() + QStringLiteral("/MP4 Container [.mp4].prf"));
        if (slow.isEmpty())
            return false;
        slow.replace("<key>EncodePreset MP4 Container [.mp4]<", "<key>EncodePreset Slow MP4<");
        slow.replace("<key>EncodePresetName MP4 Container [.mp4]<", "<key>EncodePresetName Slow MP4<");
        slow.replace("<key>VideoUserDecodeOptions <", "<key>VideoUserDecodeOptions -re<");
        write(platform::userDataFolder(), QStringLiteral("Slow MP4.prf"), slow);
        return presets::recordSavedPreset(QStringLiteral("Slow MP4.prf"), slow);
    }
    // The program ends and starts again: the window and the batch go, and
    // the next start watches with what the files kept.
    void restart()
    {
        delete WindowWatchFolderNew::existing();
        WatchFoldersLoaded = false;
        watchers.clear();
        BatchItems.clear();
        RefreshBatchList();
        watch().CheckBoxEnableWatchFolder->setChecked(true);
        waitForLooks();
    }
    // One tick, and the length checks and the import it started run to
    // their ends (both run on their processes' signals).
    void settle()
    {
        tick();
        // Until the controller has seen its imports end too: it looks for
        // that on a short timer of its own, after the import has ended.
        runEventsUntil(
            [] {
                const std::vector<PendingFile>& rows = controller().pendingFiles();
                return !importIsRunning() && !controller().checkingLength() && !controller().looking()
                    && std::none_of(rows.begin(), rows.end(), [](const PendingFile& row) { return row.importing; });
            },
            60000);
    }
    // Nothing converting or queued, and every job's ending done to its end
    // (its last steps, beside the window, done after its row turned).
    static bool jobsEnded()
    {
        return !AnyItemConvertingOrQueued()
            && std::none_of(BatchItems.begin(), BatchItems.end(),
                            [](const BatchItemPtr& item) { return bool(item->Engine); });
    }
    // Ticks until every listed file has gone to the batch and every item is
    // encoded.
    bool runUntilEncoded(int files)
    {
        // The imports run one at a time.
        for (int i = 0; i < 3 + 2 * files; ++i)
            settle();
        return runEventsUntil(
            [&] {
                if (BatchItems.count() != files)
                    return false;
                return std::all_of(BatchItems.begin(), BatchItems.end(),
                                   [](const BatchItemPtr& item) { return item->IsConverted; });
            },
            120000);
    }
};

} // namespace kestrova::test
