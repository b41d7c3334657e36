// How much CPU the program itself spends while the engine follows one long
// encode: the encode runs in real time (-re) for the given number of seconds
// (default 60); the figure is this process's own CPU time (ffmpeg's is not
// counted) against the encode's wall time. With --window the main window is
// up and shows the item as an import leaves it (its row, the item's pane on
// the right), and the job starts as Start All starts it (the busy page with
// its animation shown, the batch scheduler's pass); the window's own
// repaints are then counted too; --row-only leaves the right pane hidden
// (the item appended to the list without an import: its row alone, no busy
// animation on screen). The window uses the display of the environment
// (offscreen without one).
//
//   bench_engine_cpu [seconds] [--window [--row-only]]

#include "bench_support.h"

#include "batch/batch_list.h"
#include "cmdline/common/cmdline_host.h"
#include "engine/batch_scheduler.h"
#include "media/import_host.h"
#include "prefs/ffmpeg_capabilities.h"
#include "ui/main/main_window.h"
#include "ui/main/settings_list.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

using namespace kestrova;

int main(int argc, char** argv)
{
    bool withWindow = false;
    bool rowOnly = false;
    int seconds = 60;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--window")
            withWindow = true;
        else if (QByteArray(argv[i]) == "--row-only")
            rowOnly = true;
        else
            seconds = QString::fromLocal8Bit(argv[i]).toInt();
    }
    QTemporaryDir home;
    if (withWindow) {
        if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("HOME", home.path().toUtf8());
    }
    std::unique_ptr<QCoreApplication> app =
        withWindow ? std::make_unique<QApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    bench::QuietHost host;
    bench::setUpEngine(host);
    if (!ffmpegCapabilities().CurrentFFmpegExecutable) {
        std::fprintf(stderr, "ffmpeg not found\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.mp4"));
    const QString length = QString::number(seconds);
    const QString line = QStringLiteral(" -re -f lavfi -i testsrc=size=640x360:rate=25:duration=%1 -re -f lavfi -i "
                                        "sine=frequency=440:sample_rate=48000:duration=%1 -c:v libx264 -preset "
                                        "ultrafast -c:a aac -y ")
                             .arg(length)
        + out;
    auto item = bench::jobItem(line, out,
                               QStringLiteral("00:%1:%2.00")
                                   .arg(seconds / 60, 2, 10, QLatin1Char('0'))
                                   .arg(seconds % 60, 2, 10, QLatin1Char('0')));
    item->sourcePath = makeFile(dir.filePath(QStringLiteral("testsrc 640x360.mp4")));
    item->Filesize = QStringLiteral("1.20 MB");

    if (withWindow) {
        // The window installs its own hosts: the engine reports to it.
        MainWindow& window = MainWindow::instance();
        BatchItems.append(item);
        window.ChangeMainPanel(MainWindow::BatchListPage);
        window.show();
        RefreshBatchList();
        if (!rowOnly)
            importHost().showImportedItem(0);
        // The first frames are drawn before the measure begins.
        QEventLoop settle;
        QTimer::singleShot(1000, &settle, &QEventLoop::quit);
        settle.exec();
    }

    const double cpuBefore = bench::ownCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    if (withWindow) {
        // What a job starter does once it has queued the item.
        cmdlineHost().showBusyPage();
        cmdlineHost().wakeScheduler();
        bench::runUntil([&] { return bool(item->Engine); }, 5);
    } else {
        BatchItems.append(item);
        batchScheduler().start(item);
    }
    // The processor time at each poll, to tell the job's start and end from
    // the steady following of the encode (read on the poll's own wake-up).
    std::vector<std::pair<double, double>> samples;
    bench::runUntil(
        [&] {
            samples.emplace_back(double(wall.elapsed()) / 1000.0, bench::ownCpuSeconds() - cpuBefore);
            return !item->Engine && !item->IsConverting;
        },
        1000);
    const double wallSeconds = double(wall.elapsed()) / 1000.0;
    const double cpuSeconds = bench::ownCpuSeconds() - cpuBefore;

    std::printf("encode of %d s in real time, %s: %s\n", seconds,
                !withWindow   ? "without a window"
                    : rowOnly ? "main window up, its row alone"
                              : "main window up",
                item->IsConverted ? "converted" : "FAILED");
    std::printf("wall time         %.2f s\n", wallSeconds);
    std::printf("own CPU time      %.3f s\n", cpuSeconds);
    std::printf("own CPU / wall    %.3f %%\n", 100.0 * cpuSeconds / wallSeconds);
    // Steady: from the third second to the second before the last poll.
    if (samples.size() >= 6) {
        const auto& from = samples[2];
        const auto& to = samples[samples.size() - 2];
        const double steady = (to.second - from.second) / (to.first - from.first);
        std::printf("steady CPU / wall %.3f %% (seconds %.0f to %.0f)\n", 100.0 * steady, from.first, to.first);
        std::printf("start and end     %.3f s (the rest of the own CPU time)\n", cpuSeconds - steady * wallSeconds);
    }
    const bool converted = item->IsConverted;
    if (withWindow)
        delete MainWindow::existing();
    return converted ? 0 : 1;
}
