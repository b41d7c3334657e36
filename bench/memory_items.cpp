// Imports N generated one-second clips through the import path and prints
// the resident memory the batch holds per item, and what the thumbnails
// alone take of it. With --window the program's main window is up (offscreen)
// and shows the batch, as in a real import. With --jobs (the window up as
// well) every item is then encoded through the start path and the
// scheduler, four at once, and the figure is what the finished jobs keep
// per item on top of the import.
//
//   bench_memory_items [item count, default 1000] [--window] [--jobs]

#include "import_support.h"

#include "batch/batch_list.h"
#include "batch/batch_state.h"
#include "cmdline/encode_starter.h"
#include "media/import_driver.h"
#include "prefs/preferences.h"
#include "records/records.h"
#include "ui/main/main_window.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>

using namespace kestrova;

namespace {

// Resident memory of this process in KB.
double residentKb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / 1024.0 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    bench::useOffscreenPrivateHome(home);
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const bool withJobs = args.contains(QStringLiteral("--jobs"));
    const bool withWindow = withJobs || args.contains(QStringLiteral("--window"));
    int count = 1000;
    for (const QString& arg : args) {
        if (!arg.startsWith(QLatin1String("--")))
            count = arg.toInt();
    }

    const QString ffmpeg = bench::findFfmpeg();
    if (ffmpeg.isEmpty())
        return 1;
    QTemporaryDir dir;
    QStringList files = bench::makeClips(ffmpeg, dir, count, 5);
    if (files.isEmpty())
        return 1;
    if (!bench::setUpImport(ffmpeg))
        return 1;
    if (withWindow) {
        MainWindow& window = MainWindow::instance();
        window.ChangeMainPanel(MainWindow::BatchListPage);
        window.show();
        QCoreApplication::processEvents();
    }

    // One item first, so that what the first import sets up once (presets,
    // rules, caches) is not counted per item.
    ImportFilesToBatch({makeFile(files.takeFirst())});
    while (importIsRunning())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    malloc_trim(0);
    const double before = residentKb();

    std::vector<File> filesToImport;
    for (const QString& file : files)
        filesToImport.push_back(makeFile(file));
    ImportFilesToBatch(filesToImport);
    while (importIsRunning())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    malloc_trim(0);
    const double after = residentKb();

    const qint64 added = BatchItems.count() - 1;
    double pictures = 0;
    for (qint64 i = 1; i <= BatchItems.lastIndex(); ++i)
        pictures += double(BatchItems.at(i)->screenshot.encodedSize()) / 1024.0;

    double finished = after;
    int converted = 0;
    if (withJobs) {
        prefs().PrefMaxBatchThreads = 3; // four jobs at once
        prefs().PrefOutputFolderSameAsSource = true;
        // "When finished" at "Do Nothing", as the other engine benchmarks
        // set it: at its default ("Show Converted File") every finished job
        // would ask the desktop to show its file. Without a session bus that
        // starts the desktop's opener for the folder (xdg-open) once per job;
        // on a desktop it is a bus call to the file manager, which opens or
        // raises a window per file. Either costs the file manager's own
        // memory and processes, not this program's, and none of it is what a
        // finished job keeps: the figure below leaves it out, and a desktop
        // session with "Show Converted File" adds the file manager's windows
        // on top of it.
        prefs().PrefAfterFinished = AfterFinishedDoNothing;
        for (qint64 i = 0; i <= BatchItems.lastIndex(); ++i)
            StartItemEncoding(BatchItems.at(i));
        while (AnyItemConvertingOrQueued())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // What the last endings released goes on the next turns.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        malloc_trim(0);
        finished = residentKb();
        for (qint64 i = 0; i <= BatchItems.lastIndex(); ++i)
            converted += BatchItems.at(i)->IsConverted ? 1 : 0;
    }

    std::printf("%s\n", withWindow ? "with the main window" : "without a window");
    std::printf("items imported:       %lld (of %d clips)\n", static_cast<long long>(BatchItems.count()), count);
    std::printf("resident, one item:   %.1f MB\n", before / 1024.0);
    std::printf("resident, all items:  %.1f MB\n", after / 1024.0);
    std::printf("per item:             %.1f KB\n", added > 0 ? (after - before) / double(added) : 0.0);
    std::printf("thumbnails per item:  %.1f KB\n", added > 0 ? pictures / double(added) : 0.0);
    if (withJobs) {
        const double items = double(BatchItems.count());
        std::printf("jobs converted:       %d\n", converted);
        std::printf("resident, jobs done:  %.1f MB\n", finished / 1024.0);
        std::printf("kept per finished job: %.1f KB\n", (finished - after) / items);
        std::printf("per item in all:      %.1f KB\n", (finished - before) / double(qMax<qint64>(added, 1)));
        std::printf("when finished:        \"Do Nothing\"; at the default, \"Show Converted File\", a desktop "
                    "session adds one file-manager window per finished job (%d here), in the file manager's "
                    "memory, not in the figures above\n",
                    converted);
    }
    return BatchItems.count() == count && (!withJobs || converted == count) ? 0 : 2;
}
