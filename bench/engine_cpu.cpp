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
// The measured encode is the second of the program's life: a first one of
// a few seconds goes the same way before it, as in a session that has
// encoded before, and its own CPU time is told apart. What only the first
// job of a session does (the row's figure fonts learned, the faces and
// glyphs of the busy row first loaded) is its cost, not every encode's.
// --first measures the first encode itself.
//
//   bench_engine_cpu [seconds] [--window [--row-only] | --bare] [--first]

#include "bench_support.h"

#include "batch/batch_list.h"
#include "batch/output_reservations.h"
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

// Each thread's CPU time when the measured encode starts.
std::map<long, bench::ThreadCpu> threadsBefore;

// The seconds of the first encode, when the measured one is not the first.
constexpr int kFirstSeconds = 3;

// The encode of `seconds` in real time, to `out`.
QString encodeLine(int seconds, const QString& out)
{
    return QStringLiteral(" -re -f lavfi -i testsrc=size=640x360:rate=25:duration=%1 -re -f lavfi -i "
                          "sine=frequency=440:sample_rate=48000:duration=%1 -c:v libx264 -preset "
                          "ultrafast -c:a aac -y ")
               .arg(seconds)
        + out;
}

void printFirst(double wallSeconds, double cpuSeconds)
{
    std::printf("first encode      %.3f s own CPU in %.2f s (%.3f %%), not in the figures below\n", cpuSeconds,
                wallSeconds, 100.0 * cpuSeconds / wallSeconds);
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

int bareWindow(const QString& ffmpeg, const QStringList& arguments, const QStringList& firstArguments, int seconds)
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
    // One encode: its status lines read and thrown away; whether it ended well.
    const auto encodeOnce = [&](const QStringList& args, Samples* samples, double* wallSeconds, double* cpuSeconds) {
        QProcess encode;
        QObject::connect(&encode, &QProcess::readyReadStandardError, &encode, [&] { encode.readAllStandardError(); });
        QObject::connect(&encode, &QProcess::readyReadStandardOutput, &encode, [&] { encode.readAllStandardOutput(); });
        threadsBefore = bench::threadCpuSeconds();
        const double cpuBefore = bench::ownCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        encode.start(ffmpeg, args);
        *samples = sampleUntil(wall, cpuBefore,
                               [&] { return encode.state() == QProcess::NotRunning && wall.elapsed() > 500; });
        *wallSeconds = double(wall.elapsed()) / 1000.0;
        *cpuSeconds = bench::ownCpuSeconds() - cpuBefore;
        return encode.exitStatus() == QProcess::NormalExit && encode.exitCode() == 0;
    };
    Samples samples;
    double wallSeconds = 0;
    double cpuSeconds = 0;
    if (!firstArguments.isEmpty()) {
        if (!encodeOnce(firstArguments, &samples, &wallSeconds, &cpuSeconds)) {
            std::printf("first encode FAILED\n");
            return 1;
        }
        printFirst(wallSeconds, cpuSeconds);
        settle();
    }
    const bool ended = encodeOnce(arguments, &samples, &wallSeconds, &cpuSeconds);
    std::printf("encode of %d s in real time, bare window with the two beats: %s\n", seconds,
                ended ? "converted" : "FAILED");
    printFigures(samples, wallSeconds, cpuSeconds);
    bench::printThreadCpu(threadsBefore);
    return ended ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    bool withWindow = false;
    bool rowOnly = false;
    bool bare = false;
    bool first = false;
    int seconds = 60;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--window")
            withWindow = true;
        else if (QByteArray(argv[i]) == "--row-only")
            rowOnly = true;
        else if (QByteArray(argv[i]) == "--bare")
            bare = withWindow = true;
        else if (QByteArray(argv[i]) == "--first")
            first = true;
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
    const QString line = encodeLine(seconds, out);
    const QString firstOut = dir.filePath(QStringLiteral("first.mp4"));
    const QString firstLine = first ? QString() : encodeLine(kFirstSeconds, firstOut);
    if (bare)
        return bareWindow(ffmpegCapabilities().CurrentFFmpegExecutable->path(), platform::splitCommandLine(line),
                          platform::splitCommandLine(firstLine), seconds);
    const auto makeItem = [&](const QString& itemLine, const QString& itemOut, int itemSeconds) {
        auto item = bench::jobItem(itemLine, itemOut,
                                   QStringLiteral("00:%1:%2.00")
                                       .arg(itemSeconds / 60, 2, 10, QLatin1Char('0'))
                                       .arg(itemSeconds % 60, 2, 10, QLatin1Char('0')));
        item->sourcePath = makeFile(dir.filePath(QStringLiteral("testsrc 640x360.mp4")));
        item->Filesize = QStringLiteral("1.20 MB");
        return item;
    };

    // The item in the list and shown as an import leaves it; then, from
    // cpuBefore on, its job as Start All starts it, to its end.
    double cpuBefore = 0;
    QElapsedTimer wall;
    const auto encodeOnce = [&](const BatchItemPtr& item) {
        if (withWindow) {
            // The window installs its own hosts: the engine reports to it.
            MainWindow& window = MainWindow::instance();
            BatchItems.append(item);
            window.ChangeMainPanel(MainWindow::BatchListPage);
            window.show();
            RefreshBatchList();
            if (!rowOnly)
                importHost().showImportedItem(item);
            settle();
        }
        threadsBefore = bench::threadCpuSeconds();
        cpuBefore = bench::ownCpuSeconds();
        wall.start();
        if (withWindow) {
            // What a job starter does: the item's job queued, the busy page.
            batchScheduler().queue(Job{item, item->plan, jobs::Encode{}});
            cmdlineHost().showBusyPage();
            bench::runUntil([&] { return bool(item->Engine); }, 5);
        } else {
            BatchItems.append(item);
            batchScheduler().queue(Job{item, item->plan, jobs::Encode{}});
            batchScheduler().start(item);
        }
        return sampleUntil(wall, cpuBefore, [&] { return !item->Engine && !item->IsConverting; });
    };
    if (!first) {
        const BatchItemPtr firstItem = makeItem(firstLine, firstOut, kFirstSeconds);
        encodeOnce(firstItem);
        if (!firstItem->IsConverted) {
            std::printf("first encode FAILED\n");
            return 1;
        }
        printFirst(double(wall.elapsed()) / 1000.0, bench::ownCpuSeconds() - cpuBefore);
        // The user takes the done row away before adding the next file.
        removeBatchItem(BatchItems.indexOf(firstItem), RemovedBy::User);
        if (withWindow)
            RefreshBatchList();
    }
    const BatchItemPtr item = makeItem(line, out, seconds);
    const Samples samples = encodeOnce(item);
    const double wallSeconds = double(wall.elapsed()) / 1000.0;
    const double cpuSeconds = bench::ownCpuSeconds() - cpuBefore;

    std::printf("encode of %d s in real time, %s: %s\n", seconds,
                !withWindow   ? "without a window"
                    : rowOnly ? "main window up, its row alone"
                              : "main window up",
                item->IsConverted ? "converted" : "FAILED");
    printFigures(samples, wallSeconds, cpuSeconds);
    bench::printThreadCpu(threadsBefore);
    const bool converted = item->IsConverted;
    if (withWindow)
        delete MainWindow::existing();
    return converted ? 0 : 1;
}
