#pragma once

// The watch folders without a window: a controller on services the test
// holds (a fixed clock, watchers it rescans itself, timers it ticks, an
// import it records or the real one), its messages and preference changes
// recorded by the hosts' fakes, in the private per-user folder.

#include "tools_fixture.h"

#include "platform/native_names.h"

#include "batch/batch_list.h"
#include "batch/state_reset.h"
#include "engine/batch_scheduler.h"
#include "media/import_driver.h"
#include "media/new_item.h"
#include "platform/user_folders.h"
#include "prefs/fake_prefs_host.h"
#include "tools/fake_tools_host.h"
#include "tools/watch_folders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>

#include <memory>
#include <vector>

namespace kestrova::test {

// What one run of the import was given.
struct ImportCall {
    QStringList files;
    bool fromWatchFolder = false;
    NewItemChoice choice;
};

class WatchFoldersTest : public ToolsTest {
protected:
    void SetUp() override
    {
        ToolsTest::SetUp();
        setToolsHost(&toolsHost);
        setPrefsHost(&prefsHost);
        ASSERT_TRUE(platform::ensureUserDataFolder());
        // A test may have left a folder in a file's place.
        for (const char* name : {WatchFoldersFileName, WatchDataFileName, WatchLogFileName, WatchKnownFileName}) {
            QDir(watchFilePath(name)).removeRecursively();
            QFile::remove(watchFilePath(name));
        }
        WatchFoldersLoaded = false;
        makeController();
    }

    void TearDown() override
    {
        controller.reset();
        setToolsHost(nullptr);
        setPrefsHost(nullptr);
        WatchFoldersLoaded = false;
        BatchItems.clear();
        initialiseModuleState();
        batchScheduler().reset();
        ToolsTest::TearDown();
    }

    WatchFolderServices services()
    {
        WatchFolderServices s = WatchFolderServices::program();
        s.now = [this] { return now; };
        // Asked on the looks' threads, while the test waits for them.
        s.openForWritingAmong = [this](const QStringList& paths) {
            return realOpenCheck ? platform::ProcOpenFileCheck().openForWritingAmong(paths)
                                 : openFiles.openForWritingAmong(paths);
        };
        // A look that takes long on a busy machine is no folder that does
        // not answer.
        s.lookBound = std::chrono::milliseconds(qint64(30000 * machineSlowness()));
        s.makeWatcher = [this]() -> std::unique_ptr<platform::DirectoryWatcher> {
            auto watcher = std::make_unique<platform::PollingDirectoryWatcher>(lister, false);
            watchers.push_back(watcher.get());
            return watcher;
        };
        s.importRunning = [this] { return importBusy || (realImport && importIsRunning()); };
        // Without the real import no item is made: each file's item is
        // taken to wait in the queue unless the test says otherwise.
        s.watchedItemStates = [this,
                               program = s.watchedItemStates]() -> std::function<WatchedItemState(const QString&)> {
            if (realImport)
                return program();
            return [this](const QString&) { return itemState; };
        };
        s.importFiles = [this](ImportRequest request) {
            if (realImport) {
                ImportFilesToBatch(std::move(request));
                return;
            }
            ImportCall call;
            for (const File& file : request.files)
                call.files << file->path();
            call.fromWatchFolder = request.fromWatchFolder;
            call.choice = request.choice;
            imports.push_back(call);
            importBusy = importKeepsRunning;
        };
        // The length checks wait for the test's answer; without
        // answerLengths a settled file counts as whole at once.
        s.checkLength = [this](const QString& path,
                               std::function<void(const LengthReading&)> done) -> std::unique_ptr<QObject> {
            if (!answerLengths)
                return nullptr;
            auto run = std::make_unique<QObject>();
            // The reading's end goes on from a look at the file beside the
            // window: the test's answer waits for it.
            lengthChecks.push_back({path,
                                    [this, done = std::move(done)](const LengthReading& reading) {
                                        done(reading);
                                        waitForLooks();
                                    },
                                    run.get()});
            return run;
        };
        s.timersRun = false;
        // The tests read the watch files back as each step ends.
        s.savesBeside = false;
        return s;
    }

    WatchedItemState itemState = WatchedItemState::Waiting;

    void makeController()
    {
        controller.reset();
        watchers.clear();
        controller = std::make_unique<WatchFolderController>(services());
    }

    // A new empty folder under the test's folder.
    QString folder(const QString& name)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
    }
    static QByteArray fileBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QByteArray watchFile(const char* name) { return fileBytes(watchFilePath(name)); }
    // "watchData.dat" without the files' last-write times (" t=...").
    static QByteArray watchData()
    {
        return platform::nativeName(platform::nameOfNative(watchFile(WatchDataFileName))
                                        .remove(QRegularExpression(QStringLiteral(" t=-?[0-9]+"))));
    }

    // One check of every folder after its watcher has looked at the tree.
    void scanFolders()
    {
        for (const QPointer<platform::PollingDirectoryWatcher>& watcher : watchers) {
            if (watcher)
                watcher->rescanNow();
        }
        checkFolders();
    }
    void checkFolders()
    {
        for (const auto& item : controller->WatchFolder) {
            if (item->WFTimer())
                item->WFTimer()->fire();
        }
    }
    // One tick of the send timer (it ticks only while it is on), and the
    // looks it asked beside the window answered.
    void tick()
    {
        controller->TimerCheckFilesToSend().fire();
        waitForLooks();
    }
    void waitForLooks()
    {
        if (controller) {
            EXPECT_TRUE(runEventsUntil([this] { return !controller->looking(); }, 30000));
        }
    }

    QStringList statuses() const
    {
        QStringList found;
        for (const PendingFile& row : controller->pendingFiles())
            found << row.status;
        return found;
    }
    // Add Folder of `path`, once its first listing has answered beside the
    // window; true when the folder was taken.
    bool addFolder(const QString& path)
    {
        const size_t before = controller->WatchFolder.size();
        controller->addFolder(path);
        waitForLooks();
        return controller->WatchFolder.size() > before;
    }
    // The folder list loaded as the window opens, its folders' first
    // listings answered.
    void openFolders()
    {
        controller->open();
        waitForLooks();
    }

    // A folder added and watching switched on.
    QString watchedFolder(const QString& name = QStringLiteral("in"))
    {
        const QString path = folder(name);
        EXPECT_TRUE(addFolder(path));
        EXPECT_TRUE(controller->setEnabled(true));
        return path;
    }

    QString logTime() const
    {
        const QLocale locale = QLocale::system();
        return locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
            + locale.toString(now.time(), QLocale::ShortFormat);
    }

    QDateTime now{QDate(2024, 5, 6), QTime(7, 8, 9)};
    std::shared_ptr<platform::DirectoryLister> lister = std::make_shared<platform::FileSystemLister>();
    platform::FakeOpenFileCheck openFiles;
    bool realOpenCheck = false;
    bool importBusy = false;
    // The recorded import goes on running once it has begun.
    bool importKeepsRunning = false;
    bool realImport = false;
    std::vector<ImportCall> imports;
    struct LengthCheck {
        QString path;
        std::function<void(const LengthReading&)> done;
        QPointer<QObject> run; // gone when the controller dropped it
    };
    bool answerLengths = false;
    std::vector<LengthCheck> lengthChecks;
    FakeToolsHost toolsHost;
    FakePrefsHost prefsHost;
    QStringList& messages = toolsHost.messages;
    int& preferenceNotices = prefsHost.changes;
    std::vector<QPointer<platform::PollingDirectoryWatcher>> watchers;
    std::unique_ptr<WatchFolderController> controller;
};

} // namespace kestrova::test
