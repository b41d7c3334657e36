// The terminal window's refresh on every tick of a job while it is visible:
// the job's collected output grows by one chunk of ffmpeg status lines per
// tick up to a few megabytes, and each tick hands the whole output to the
// window. The window appends what grew; the figure beside it is the cost of
// replacing the whole text on every tick, as a plain text area would.
//
//   bench_terminal_refresh [megabytes] [chunk KiB]   (default 5 MB, 10 KiB)

#include "records/batch_item.h"
#include "ui/aux/terminal_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace kestrova;

namespace {

QString chunkOfStatusLines(int tick, int bytes)
{
    QString chunk;
    int frame = tick * 100;
    while (chunk.size() < bytes) {
        chunk += QStringLiteral("frame=%1 fps=250 q=28.0 size=%2kB time=00:01:%3.00 bitrate=1024.0kbits/s speed=10x\n")
                     .arg(frame, 6)
                     .arg(frame * 3, 8)
                     .arg(frame % 60, 2, 10, QLatin1Char('0'));
        ++frame;
    }
    return chunk;
}

struct Figures {
    double totalMs = 0;
    double lastTenthMeanMs = 0;
    double worstMs = 0;
    int ticks = 0;
};

Figures run(const char* name, qsizetype targetBytes, int chunkBytes,
            const std::function<void(TerminalWindow&, const QString&)>& refresh)
{
    auto item = std::make_shared<BatchItem>();
    auto window = TerminalWindow::create(item);
    window->show();
    QApplication::processEvents();

    std::vector<double> times;
    QString output;
    QElapsedTimer clock;
    for (int tick = 0; output.size() < targetBytes; ++tick) {
        output += chunkOfStatusLines(tick, chunkBytes);
        clock.start();
        refresh(*window, output);
        // The window lays out and repaints as it would before the next tick.
        QApplication::processEvents();
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    Figures f;
    f.ticks = int(times.size());
    for (double t : times)
        f.totalMs += t;
    const size_t tenth = std::max<size_t>(1, times.size() / 10);
    for (size_t i = times.size() - tenth; i < times.size(); ++i)
        f.lastTenthMeanMs += times[i];
    f.lastTenthMeanMs /= double(tenth);
    f.worstMs = *std::max_element(times.begin(), times.end());
    std::printf("%-22s %5d ticks  total %9.1f ms  last tenth %8.2f ms/tick  worst %8.2f ms\n", name, f.ticks, f.totalMs,
                f.lastTenthMeanMs, f.worstMs);
    std::fflush(stdout);
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const double megabytes = argc > 1 ? std::max(0.1, std::atof(argv[1])) : 5.0;
    const int chunkKiB = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    const qsizetype target = qsizetype(megabytes * 1024 * 1024);
    std::printf("terminal refresh: output grows to %.1f MB by %d KiB a tick (%s)\n", megabytes, chunkKiB,
                qPrintable(QApplication::platformName()));

    run("append what grew", target, chunkKiB * 1024,
        [](TerminalWindow& window, const QString& output) { window.setText(output); });
    run("replace the whole text", target, chunkKiB * 1024, [](TerminalWindow& window, const QString& output) {
        window.TerminalScreen->setPlainText(output);
        window.TerminalScreen->verticalScrollBar()->setValue(window.TerminalScreen->verticalScrollBar()->maximum());
    });
    return 0;
}
