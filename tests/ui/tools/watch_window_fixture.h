#pragma once

// The watch-folders window with the main window: its controller on the
// program's services, except that its timers and its folders' watchers do
// not run by themselves (the test scans and ticks).

#include "tools_ui_fixture.h"

#include "tools/watch_folders.h"
#include "ui/tools/window_watch_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>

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
        WatchFoldersLoaded = false;
        WindowWatchFolderNew::setServicesForTesting([this] {
            WatchFolderServices s = WatchFolderServices::program();
            s.makeWatcher = [this]() -> std::unique_ptr<platform::DirectoryWatcher> {
                auto watcher = std::make_unique<platform::PollingDirectoryWatcher>(nullptr, false);
                watchers.push_back(watcher.get());
                return watcher;
            };
            s.timersRun = false;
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
    // Add Folder, answered with `folder`.
    void addFolder(const QString& folder)
    {
        fakeDialogs.chosenFolder = folder;
        watch().AddFolderButton_Action();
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

    void scanFolders()
    {
        for (const QPointer<platform::PollingDirectoryWatcher>& watcher : watchers) {
            if (watcher)
                watcher->rescanNow();
        }
        for (const auto& item : controller().WatchFolder) {
            if (item->WFTimer())
                item->WFTimer()->fire();
        }
    }
    void tick() { controller().TimerCheckFilesToSend().fire(); }

    QStringList statuses()
    {
        QStringList found;
        for (const PendingFile& row : controller().pendingFiles())
            found << row.status;
        return found;
    }

    std::vector<QPointer<platform::PollingDirectoryWatcher>> watchers;
};

} // namespace kestrova::test
