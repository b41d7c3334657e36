// How long the window's thread stands still while a watched folder takes
// many files at once: clips moved into it together, and watching switched
// on with as many files waiting as a program killed outright left. The
// controller runs on the program's services (the polling watcher on a
// worker, the folder's check and the send timer on their own periods, the
// open-file check over /proc, the files' stamps, the batch's items), the
// import made into a queued item for each file rather than run, so that
// what is measured is the watch folder's own work. A beat of 5 ms on the main thread gives each turn of its event
// loop; the figures are the time until every file was sent, and the
// longest turn and the 99th percentile (until then and for two periods of
// the send timer after it), against the goal of 100 ms, with the most
// processor time the main thread spent in one turn (on a busy machine a
// turn is longer by the waits for a processor).
//
// Each case is run with 1,000 and with 5,000 files, or with the count given;
// a case whose files were not all sent within its 120 s says where they
// stand.
//
//   bench_watch_folder_drop [files (1000, then 5000)] [rounds (3)]

#include "batch/batch_list.h"
#include "batch/state_reset.h"
#include "media/import_driver.h"
#include "platform/user_folders.h"
#include "records/batch_item.h"
#include "tools/fake_tools_host.h"
#include "tools/watch_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <time.h>
#include <vector>

using namespace kestrova;

namespace {

struct Turns {
    std::vector<double> gaps; // ms between two beats
    std::vector<double> busy; // of each, ms the main thread spent on the processor
    double wall = 0;          // ms until every file was sent
    bool done = false;
    // Where the files stand at the end, by status ("Added 3, Uploaded 2").
    QString statuses;
};

// The processor time the calling thread has spent, in ms.
double threadCpuMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The event loop until `done`, and for two periods of the send timer after
// it (the ticks that follow a batch of that size are the folder's work
// too), the main thread's turns measured by a beat.
Turns runMeasured(const std::function<bool()>& done, int limitMs = 120000)
{
    constexpr int kAfterMs = 8000;
    Turns turns;
    QEventLoop loop;
    QElapsedTimer clock;
    QElapsedTimer since;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(5);
    double cpuBefore = threadCpuMs();
    QObject::connect(&beat, &QTimer::timeout, &loop, [&] {
        turns.gaps.push_back(double(since.nsecsElapsed()) / 1e6);
        since.restart();
        const double cpu = threadCpuMs();
        turns.busy.push_back(cpu - cpuBefore);
        cpuBefore = cpu;
        if (!turns.done && done()) {
            turns.done = true;
            turns.wall = double(clock.nsecsElapsed()) / 1e6;
        }
        if ((turns.done && clock.elapsed() > turns.wall + kAfterMs) || clock.elapsed() > limitMs + kAfterMs)
            loop.quit();
    });
    clock.start();
    since.start();
    beat.start();
    loop.exec();
    if (!turns.done)
        turns.wall = double(limitMs);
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
    const double busiest = turns.busy.empty() ? 0 : *std::max_element(turns.busy.begin(), turns.busy.end());
    std::printf("%-34s %5d files  %s in %5.1f s  longest turn %8.1f ms  99th %6.1f ms  %s  (busiest turn %.1f ms "
                "on the processor)\n",
                what, files, turns.done ? "all sent" : "NOT ALL SENT", turns.wall / 1000, longest,
                percentile(turns.gaps, 0.99), longest <= 100 ? "within 100 ms" : "OVER 100 ms", busiest);
    if (!turns.done)
        std::printf("%-34s rows: %s\n", "", qPrintable(turns.statuses));
}

void clearWatchFiles()
{
    // What an earlier case handed to the writer goes first.
    waitForWatchFileWrites(60000);
    for (const char* name : {WatchFoldersFileName, WatchDataFileName, WatchLogFileName, WatchKnownFileName})
        QFile::remove(watchFilePath(name));
}

WatchFolderServices services(int* imported)
{
    // The program's services, over a batch of real items: what the watch
    // folder asks of the batch at each tick and each file (where its items
    // stand, whether a listed file is one of their outputs) is asked of as
    // many items as files were sent, as in the program.
    WatchFolderServices s = WatchFolderServices::program();
    s.importRunning = [] { return false; };
    s.importFiles = [imported](const ImportRequest& request) {
        *imported += int(request.files.size());
        for (const File& file : request.files) {
            auto item = std::make_shared<BatchItem>();
            item->sourcePath = file;
            item->fromWatchFolder = true;
            item->status = StatusQueued;
            item->outputFile = makeFile(QFileInfo(file->path()).absolutePath() + QStringLiteral("/../out/")
                                        + QFileInfo(file->path()).completeBaseName() + QStringLiteral(".mkv"));
            BatchItems.append(std::move(item));
        }
    };
    s.takeRefusal = [](const QString&) { return std::nullopt; };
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

// The rows of each status, in the order they first occur.
QString statusesOf(const WatchFolderController& folders)
{
    std::vector<std::pair<QString, int>> counts;
    for (const PendingFile& row : folders.pendingFiles()) {
        const QString status = row.status + (row.importing ? QStringLiteral(" (importing)") : QString());
        const auto found = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == status; });
        if (found == counts.end())
            counts.emplace_back(status, 1);
        else
            ++found->second;
    }
    QStringList parts;
    for (const auto& [status, count] : counts)
        parts << QStringLiteral("%1 %2").arg(status).arg(count);
    return parts.join(QStringLiteral(", "));
}

Turns setUpFailed(const char* why)
{
    Turns turns;
    turns.statuses = QString::fromLatin1(why);
    return turns;
}

// The event loop until every folder's first listing has answered: a
// folder is watched, and kept in the list, only from its listing on.
bool waitForListings(const WatchFolderController& folders)
{
    QElapsedTimer clock;
    clock.start();
    while (folders.looking() && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return !folders.looking() && !folders.WatchFolder.empty() && folders.WatchFolder.front()->watcher();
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
    BatchItems.clear();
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
    if (!waitForListings(folders) || !folders.setEnabled(true))
        return setUpFailed("the watched folder was not listed");
    if (!makeFiles(beside, files))
        return setUpFailed("the files could not be made");
    for (const QString& name : QDir(beside).entryList(QDir::Files))
        QFile::rename(beside + QLatin1Char('/') + name, in + QLatin1Char('/') + name);
    Turns turns = runMeasured([&] { return allSent(folders, files); });
    turns.statuses = statusesOf(folders);
    return turns;
}

// A folder with the files, and "watchData.dat" holding each as handed over
// and not done: a program killed during the batch. Watching is switched on.
Turns switchOnWithFilesWaiting(const QString& root, int files)
{
    clearWatchFiles();
    BatchItems.clear();
    WatchFoldersLoaded = false;
    const QString in = root + QStringLiteral("/waiting");
    QDir(in).removeRecursively();
    QDir().mkpath(in);
    {
        int imported = 0;
        WatchFolderController first(services(&imported));
        first.open();
        first.addFolder(in);
        if (!waitForListings(first))
            return setUpFailed("the watched folder was not listed");
        first.closeAll();
    }
    if (!makeFiles(in, files))
        return setUpFailed("the files could not be made");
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
    waitForWatchFileWrites(60000);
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
    turns.statuses = statusesOf(folders);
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
    std::vector<int> counts{1000, 5000};
    if (argc > 1)
        counts = {std::max(1, QString::fromLocal8Bit(argv[1]).toInt())};
    const int rounds = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 3;
    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    for (const int files : counts) {
        for (int round = 0; round < rounds; ++round) {
            report("moved into a watched folder", dropInto(root.path(), files), files);
            report("watching on, files waiting", switchOnWithFilesWaiting(root.path(), files), files);
        }
    }
    clearWatchFiles();
    setToolsHost(nullptr);
    return 0;
}
