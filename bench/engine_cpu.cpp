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
// --bare measures the floor under --window: a bare QMainWindow of the main
// window's size that keeps only the two beats the window keeps while it
// follows a job (the 450 ms busy frame repainting two squares, the 500 ms
// progress beat repainting the band of a line), painting fills only, while
// the same encode runs in a plain QProcess whose status lines are read and
// thrown away.
//
//   bench_engine_cpu [seconds] [--window [--row-only] | --bare]

#include "bench_support.h"

#include "batch/batch_list.h"
#include "cmdline/common/cmdline_host.h"
#include "engine/batch_scheduler.h"
#include "media/import_host.h"
#include "platform/command_text.h"
#include "prefs/ffmpeg_capabilities.h"
#include "ui/main/main_window.h"
#include "ui/main/settings_list.h"

#include <QApplication>
#include <QMainWindow>
#include <QPaintEvent>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

using namespace kestrova;

namespace {

// The processor time at each poll, to tell the job's start and end from the
// steady following of the encode (read on the poll's own wake-up).
using Samples = std::vector<std::pair<double, double>>;

void printFigures(const Samples& samples, double wallSeconds, double cpuSeconds)
{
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
}

// Lets the first frames be drawn before the measure begins.
void settle()
{
    QEventLoop settle;
    QTimer::singleShot(1000, &settle, &QEventLoop::quit);
    settle.exec();
}

// Polls once a second until `ended`, keeping the processor time used since
// `cpuBefore` at each poll.
Samples sampleUntil(const QElapsedTimer& wall, double cpuBefore, const std::function<bool()>& ended)
{
    Samples samples;
    bench::runUntil(
        [&] {
            samples.emplace_back(double(wall.elapsed()) / 1000.0, bench::ownCpuSeconds() - cpuBefore);
            return ended();
        },
        1000);
    return samples;
}

// Fills only: what is left is Qt's own repaint cycle at the two beats.
class BareCanvas : public QWidget {
public:
    int frame = 0;
    int beat = 0;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), Qt::white);
        for (int square = 0; square < 2; ++square)
            painter.fillRect(QRect(700 + ((frame + square) % 8) * 12, 300, 10, 10), Qt::darkGray);
        painter.fillRect(QRect(20, 100, 20 + beat % 400, 20), Qt::darkGray);
    }
};

int bareWindow(const QString& ffmpeg, const QStringList& arguments, int seconds)
{
    QMainWindow window;
    auto* canvas = new BareCanvas;
    window.setCentralWidget(canvas);
    window.resize(1152, 580);
    window.show();
    QTimer frame;
    QObject::connect(&frame, &QTimer::timeout, canvas, [canvas] {
        ++canvas->frame;
        canvas->update(QRect(700, 300, 106, 10));
    });
    frame.start(450);
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, canvas, [canvas] {
        ++canvas->beat;
        canvas->update(QRect(20, 100, 420, 20));
    });
    beat.start(500);
    settle();
    QProcess encode;
    QObject::connect(&encode, &QProcess::readyReadStandardError, &encode, [&] { encode.readAllStandardError(); });
    QObject::connect(&encode, &QProcess::readyReadStandardOutput, &encode, [&] { encode.readAllStandardOutput(); });
    const double cpuBefore = bench::ownCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    encode.start(ffmpeg, arguments);
    const Samples samples =
        sampleUntil(wall, cpuBefore, [&] { return encode.state() == QProcess::NotRunning && wall.elapsed() > 500; });
    const bool ended = encode.exitStatus() == QProcess::NormalExit && encode.exitCode() == 0;
    std::printf("encode of %d s in real time, bare window with the two beats: %s\n", seconds,
                ended ? "converted" : "FAILED");
    printFigures(samples, double(wall.elapsed()) / 1000.0, bench::ownCpuSeconds() - cpuBefore);
    return ended ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    bool withWindow = false;
    bool rowOnly = false;
    bool bare = false;
    int seconds = 60;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--window")
            withWindow = true;
        else if (QByteArray(argv[i]) == "--row-only")
            rowOnly = true;
        else if (QByteArray(argv[i]) == "--bare")
            bare = withWindow = true;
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
    if (bare)
        return bareWindow(ffmpegCapabilities().CurrentFFmpegExecutable->path(), platform::splitCommandLine(line),
                          seconds);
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
        settle();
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
    const Samples samples = sampleUntil(wall, cpuBefore, [&] { return !item->Engine && !item->IsConverting; });
    const double wallSeconds = double(wall.elapsed()) / 1000.0;
    const double cpuSeconds = bench::ownCpuSeconds() - cpuBefore;

    std::printf("encode of %d s in real time, %s: %s\n", seconds,
                !withWindow   ? "without a window"
                    : rowOnly ? "main window up, its row alone"
                              : "main window up",
                item->IsConverted ? "converted" : "FAILED");
    printFigures(samples, wallSeconds, cpuSeconds);
    const bool converted = item->IsConverted;
    if (withWindow)
        delete MainWindow::existing();
    return converted ? 0 : 1;
}
