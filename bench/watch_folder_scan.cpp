// What the watch folders cost at each tick: one rescan of a large watched
// tree (its folders listed and compared with the last snapshot) and one
// check whether a process holds a file open for writing (every open file of
// every process looked at), against the 2 s between two rescans.
//
//   bench_watch_folder_scan [files, default 20000] [files per folder, default 200]

#include "platform/directory_watcher.h"
#include "platform/open_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace kestrova;

namespace {

// The median of `runs` timings of `step`, in milliseconds.
double medianMs(int runs, const std::function<void()>& step)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        step();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    // With the 9 runs used below, index 4 is the middle of the sorted timings; an even count would
    // give the upper of the two middle ones. `runs` must be at least 1, as an empty vector has no
    // element to return.
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20000;
    // Kept at 1 or more because it divides the file index below.
    const int perFolder = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 200;

    QTemporaryDir tree;
    if (!tree.isValid())
        return 1;
    for (int i = 0; i < files; ++i) {
        // Integer division fills one folder after another: with 200 per folder, file 199 goes to
        // folder0000 and file 200 to folder0001. The folder is made only at its first file, where
        // the remainder is 0.
        const QString folder = tree.filePath(QStringLiteral("folder%1").arg(i / perFolder, 4, 10, QLatin1Char('0')));
        if (i % perFolder == 0 && !QDir().mkpath(folder))
            return 1;
        QFile file(folder + QStringLiteral("/clip%1.mp4").arg(i, 6, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
    }

    platform::PollingDirectoryWatcher watcher(nullptr, false);
    QElapsedTimer clock;
    clock.start();
    if (!watcher.addDirectory(tree.path(), true, platform::WatchFileNameChanges | platform::WatchLastWriteChanges))
        return 1;
    const double snapshotMs = double(clock.nsecsElapsed()) / 1e6;

    const double unchangedMs = medianMs(9, [&] { watcher.rescanNow(); });
    int added = 0;
    // The counter gives each run a new name, new0.mp4 to new8.mp4, so that every rescan has a file
    // to find that the one before it did not. The timing includes making the empty file.
    const double changedMs = medianMs(9, [&] {
        QFile file(tree.filePath(QStringLiteral("folder0000/new%1.mp4").arg(added++)));
        file.open(QIODevice::WriteOnly);
        file.close();
        watcher.rescanNow();
    });
    // Empties the queue, so the count covers all nine runs above and not a single rescan.
    int changes = 0;
    while (watcher.nextChange())
        ++changes;

    const QString probe = tree.filePath(QStringLiteral("folder0000/clip000000.mp4"));
    platform::ProcOpenFileCheck check;
    bool writing = false;
    // `writing` keeps the answer of the last run.
    const double openCheckMs = medianMs(9, [&] { writing = check.isOpenForWriting(probe); });
    const double stampMs = medianMs(9, [&] { platform::readFileStamp(probe); });
    int processes = 0;
    // A folder of /proc with a number for its name is a process; others, such as "sys", fail the
    // conversion and add nothing.
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        name.toInt(&number);
        processes += number ? 1 : 0;
    }

    const double tickMs = 2000;
    // The folder count is rounded up, so a last folder that is partly filled counts: 250 files at
    // 200 each give 449 / 200 = 2.
    std::printf("tree: %d files in %d folders\n", files, (files + perFolder - 1) / perFolder);
    std::printf("first snapshot (addDirectory):        %8.2f ms\n", snapshotMs);
    std::printf("rescan, nothing changed (median of 9): %8.2f ms  (%.1f %% of the %g ms tick)\n", unchangedMs,
                100 * unchangedMs / tickMs, tickMs);
    std::printf("rescan, one new file (median of 9):    %8.2f ms  (%d changes queued)\n", changedMs, changes);
    std::printf("open-for-writing check (median of 9):  %8.2f ms  over %d processes, %s\n", openCheckMs, processes,
                writing ? "open for writing" : "not open for writing");
    std::printf("file stamp from the open file:         %8.3f ms\n", stampMs);
    return 0;
}
