// How long the window's thread stands still while a watched folder takes
// many files at once: clips moved into it together, and watching switched
// on with as many files waiting as a program killed outright left. The
// controller runs on the program's services (the polling watcher on a
// worker, the folder's check and the send timer on their own periods, the
// open-file check over /proc, the files' stamps), the import recorded
// rather than run, so that what is measured is the watch folder's own
// work. A beat of 5 ms on the main thread gives each turn of its event
// loop; the figures are the longest turn and the 99th percentile, against
// the goal of 100 ms.
//
//   bench_watch_folder_drop [files (800)] [rounds (3)]

#include "batch/state_reset.h"
#include "media/import_driver.h"
#include "platform/user_folders.h"
#include "tools/fake_tools_host.h"
#include "tools/watch_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace kestrova;

namespace {

struct Turns {
    std::vector<double> gaps; // ms between two beats
    double wall = 0;          // ms until done
    bool done = false;
};

// The event loop until `done`, the main thread's turns measured by a beat.
Turns runMeasured(const std::function<bool()>& done, int limitMs = 120000)
{
    Turns turns;
    QEventLoop loop;
    QElapsedTimer clock;
    QElapsedTimer since;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(5);
    QObject::connect(&beat, &QTimer::timeout, &loop, [&] {
        turns.gaps.push_back(double(since.nsecsElapsed()) / 1e6);
        since.restart();
        if (done()) {
            turns.done = true;
            loop.quit();
        } else if (clock.elapsed() > limitMs) {
            loop.quit();
        }
    });
    clock.start();
    since.start();
    beat.start();
    loop.exec();
    turns.wall = double(clock.nsecsElapsed()) / 1e6;
    return turns;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(double(values.size()) * p))];
}

void report(const char* what, const Turns& turns, int files)
{
    const double longest = turns.gaps.empty() ? 0 : *std::max_element(turns.gaps.begin(), turns.gaps.end());
    std::printf("%-34s %5d files  %s  longest turn %8.1f ms  99th %6.1f ms  (%.1f s)  %s\n", what, files,
                turns.done ? "all sent" : "NOT ALL SENT", longest, percentile(turns.gaps, 0.99), turns.wall / 1000,
                longest <= 100 ? "within 100 ms" : "OVER 100 ms");
}

void clearWatchFiles()
{
    for (const char* name : {WatchFoldersFileName, WatchDataFileName, WatchLogFileName, WatchKnownFileName})
        QFile::remove(watchFilePath(name));
}

WatchFolderServices services(int* imported)
{
    WatchFolderServices s = WatchFolderServices::program();
    s.importRunning = [] { return false; };
    s.importFiles = [imported](const ImportRequest& request) { *imported += int(request.files.size()); };
    s.takeRefusal = [](const QString&) { return std::nullopt; };
    s.watchedItemState = [](const QString&) { return WatchedItemState::Waiting; };
    // Each file counts as whole once it has settled: the length check's
    // ffmpeg runs are not the watch folder's own work.
    s.checkLength = nullptr;
    return s;
}

bool allSent(const WatchFolderController& folders, int files)
{
    int sent = 0;
    for (const PendingFile& row : folders.pendingFiles())
        sent += row.status == QLatin1String(PendingSent) ? 1 : 0;
    return sent >= files;
}

bool makeFiles(const QString& folder, int files)
{
    if (!QDir().mkpath(folder))
        return false;
    for (int i = 0; i < files; ++i) {
        QFile file(folder + QStringLiteral("/clip%1.mp4").arg(i, 4, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(1024, 'x')) != 1024)
            return false;
    }
    return true;
}

// The files made beside the folder and moved into it together.
Turns dropInto(const QString& root, int files)
{
    clearWatchFiles();
    WatchFoldersLoaded = false;
    int imported = 0;
    WatchFolderController folders(services(&imported));
    const QString in = root + QStringLiteral("/in");
    const QString beside = root + QStringLiteral("/beside");
    QDir(in).removeRecursively();
    QDir(beside).removeRecursively();
    QDir().mkpath(in);
    folders.open();
    folders.addFolder(in);
    folders.setEnabled(true);
    if (!makeFiles(beside, files))
        return {};
    for (const QString& name : QDir(beside).entryList(QDir::Files))
        QFile::rename(beside + QLatin1Char('/') + name, in + QLatin1Char('/') + name);
    return runMeasured([&] { return allSent(folders, files); });
}

// A folder with the files, and "watchData.dat" holding each as handed over
// and not done: a program killed during the batch. Watching is switched on.
Turns switchOnWithFilesWaiting(const QString& root, int files)
{
    clearWatchFiles();
    WatchFoldersLoaded = false;
    const QString in = root + QStringLiteral("/waiting");
    QDir(in).removeRecursively();
    QDir().mkpath(in);
    {
        int imported = 0;
        WatchFolderController first(services(&imported));
        first.open();
        first.addFolder(in);
        first.closeAll();
    }
    if (!makeFiles(in, files))
        return {};
    std::vector<PendingFile> rows;
    for (const QString& name : QDir(in).entryList(QDir::Files)) {
        PendingFile row;
        row.status = QString::fromLatin1(PendingUploaded);
        row.path = in + QLatin1Char('/') + name;
        row.size = QStringLiteral("1024");
        row.job = PendingJob::Open;
        rows.push_back(row);
    }
    QString error;
    writeWatchFile(watchFilePath(WatchDataFileName), pendingFilesText(rows), &error);
    WatchFoldersLoaded = false;
    int imported = 0;
    WatchFolderController folders(services(&imported));
    folders.open();
    Turns turns = runMeasured([&] {
        if (!folders.enabled())
            folders.setEnabled(true);
        return allSent(folders, files);
    });
    folders.closeAll();
    return turns;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    initialiseModuleState();
    FakeToolsHost host;
    setToolsHost(&host);
    if (!platform::ensureUserDataFolder())
        return 1;
    const int files = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 800;
    const int rounds = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 3;
    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    for (int round = 0; round < rounds; ++round) {
        report("moved into a watched folder", dropInto(root.path(), files), files);
        report("watching on, files waiting", switchOnWithFilesWaiting(root.path(), files), files);
    }
    clearWatchFiles();
    setToolsHost(nullptr);
    return 0;
}
