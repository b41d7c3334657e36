// How much CPU the program itself spends while the engine follows one long
// encode: the encode runs in real time (-re) for the given number of seconds
// (default 60); the figure is this process's own CPU time (ffmpeg's is not
// counted) against the encode's wall time.
//
//   bench_engine_cpu [seconds]

#include "bench_support.h"

#include "engine/batch_scheduler.h"

#include <QTemporaryDir>

#include <cstdio>

using namespace kestrova;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 60;
    bench::QuietHost host;
    bench::setUpEngine(host);
    if (!CurrentFFmpegExecutable) {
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
    auto item = bench::jobItem(line, out, QStringLiteral("00:%1:%2.00")
                                              .arg(seconds / 60, 2, 10, QLatin1Char('0'))
                                              .arg(seconds % 60, 2, 10, QLatin1Char('0')));
    BatchItems.append(item);

    const double cpuBefore = bench::ownCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    batchScheduler().start(item);
    bench::runUntil([&] { return !item->Engine && !item->IsConverting; }, 1000);
    const double wallSeconds = double(wall.elapsed()) / 1000.0;
    const double cpuSeconds = bench::ownCpuSeconds() - cpuBefore;

    std::printf("encode of %d s in real time: %s\n", seconds, item->IsConverted ? "converted" : "FAILED");
    std::printf("wall time         %.2f s\n", wallSeconds);
    std::printf("own CPU time      %.3f s\n", cpuSeconds);
    std::printf("own CPU / wall    %.3f %%\n", 100.0 * cpuSeconds / wallSeconds);
    return item->IsConverted ? 0 : 1;
}
