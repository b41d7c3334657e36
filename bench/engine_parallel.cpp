// Eight encodes, four at once: through the engine (a scheduler that starts
// the next queued item as soon as a place is free) against the same
// argument lines run directly by "xargs -P 4". The figure is the ratio of
// the two wall times.
//
//   bench_engine_parallel [seconds of each source (default 30)] [rounds (default 3)]

#include "bench_support.h"

#include "platform/command_text.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kestrova;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 30;
    bench::QuietHost host;
    bench::setUpEngine(host);
    if (!CurrentFFmpegExecutable) {
        std::fprintf(stderr, "ffmpeg not found\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("src.mp4"));
    const QString length = QString::number(seconds);
    if (!bench::runFfmpeg({"-hide_banner", "-y", "-f", "lavfi", "-i", "testsrc=size=640x360:rate=25:duration=" + length,
                           "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=" + length, "-c:v",
                           "libx264", "-preset", "ultrafast", "-c:a", "aac", source})) {
        std::fprintf(stderr, "could not make the source\n");
        return 1;
    }
    const QString playTime = QStringLiteral("00:%1:%2.00")
                                 .arg(seconds / 60, 2, 10, QLatin1Char('0'))
                                 .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    auto lineFor = [&](const QString& out) {
        return QStringLiteral(" -i ") + source + QStringLiteral(" -c:v libx264 -preset veryfast -c:a aac -y ") + out;
    };

    // Directly: xargs -P 4, one ffmpeg per line.
    QStringList lines;
    for (int i = 0; i < 8; ++i)
        lines << lineFor(dir.filePath(QStringLiteral("x%1.mp4").arg(i))).trimmed();
    {
        QFile list(dir.filePath(QStringLiteral("lines.txt")));
        list.open(QIODevice::WriteOnly);
        list.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    }
    bool xargsOk = true;
    auto runDirect = [&] {
        QElapsedTimer wall;
        wall.start();
        QProcess xargs;
        xargs.setStandardInputFile(dir.filePath(QStringLiteral("lines.txt")));
        xargs.setStandardOutputFile(QProcess::nullDevice());
        xargs.setStandardErrorFile(QProcess::nullDevice());
        xargs.start(QStringLiteral("xargs"), {"-P", "4", "-L", "1", CurrentFFmpegExecutable->path()});
        xargs.waitForFinished(-1);
        xargsOk &= xargs.exitStatus() == QProcess::NormalExit && xargs.exitCode() == 0;
        return double(wall.elapsed()) / 1000.0;
    };

    // Through the engine. Also measured: how long each job waits between the
    // end of its work and its ending.
    int converted = 0;
    std::vector<double> endingWaits;
    auto runEngine = [&] {
        BatchItems.clear();
        std::vector<BatchItemPtr> items;
        for (int i = 0; i < 8; ++i) {
            const QString out = dir.filePath(QStringLiteral("e%1.mp4").arg(i));
            items.push_back(bench::jobItem(lineFor(out), out, playTime));
            BatchItems.append(items.back());
        }
        QElapsedTimer wall;
        wall.start();
        std::vector<qint64> workDone(items.size(), -1);
        std::vector<bool> counted(items.size(), false);
        // The scheduler: a pass starts the queued items while fewer than
        // four jobs run; a job's ending asks for the next pass.
        auto pass = [&] {
            for (size_t i = 0; i < items.size() && RunningJobCount < 4; ++i) {
                const auto& item = items[i];
                if (item->status == StatusQueued && !item->Engine) {
                    ++RunningJobCount;
                    auto engine = startJob(item);
                    QObject::connect(engine->worker(), &FFmpegEngine::ended,
                                     [&workDone, &wall, i] { workDone[i] = wall.elapsed(); });
                }
            }
        };
        host.jobEnded = [&] {
            for (size_t i = 0; i < items.size(); ++i) {
                if (!counted[i] && workDone[i] >= 0 && !items[i]->Engine) {
                    counted[i] = true;
                    endingWaits.push_back(double(wall.elapsed() - workDone[i]));
                }
            }
        };
        host.batchPass = pass;
        pass();
        bench::runUntil(
            [&] {
                for (const auto& item : items)
                    if (item->status == StatusQueued || item->IsConverting)
                        return false;
                return true;
            },
            20);
        host.jobEnded = nullptr;
        host.batchPass = nullptr;
        converted = 0;
        for (const auto& item : items)
            converted += item->IsConverted;
        return double(wall.elapsed()) / 1000.0;
    };

    // Alternating rounds, so that a change of the machine's load falls on both.
    const int rounds = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 3;
    double direct = 1e9;
    double engine = 1e9;
    std::vector<double> ratios;
    bool allConverted = true;
    for (int r = 0; r < rounds; ++r) {
        const double d = runDirect();
        const double e = runEngine();
        allConverted &= converted == 8;
        std::printf("round %d: xargs %.2f s, engine %.2f s, ratio %.3f\n", r + 1, d, e, e / d);
        direct = std::min(direct, d);
        engine = std::min(engine, e);
        ratios.push_back(e / d);
    }
    std::sort(ratios.begin(), ratios.end());
    double waits = 0;
    for (const double w : endingWaits)
        waits += w;

    std::printf("8 encodes of %d s sources, 4 at once, best of %d rounds%s\n", seconds, rounds,
                allConverted ? "" : " (SOME FAILED)");
    std::printf("xargs -P 4        %.2f s\n", direct);
    std::printf("engine            %.2f s\n", engine);
    std::printf("engine / xargs    %.3f (best times), %.3f (median of the rounds)\n", engine / direct,
                ratios[ratios.size() / 2]);
    std::printf("wait for the ending: %.0f ms on average over %zu jobs\n",
                endingWaits.empty() ? 0.0 : waits / double(endingWaits.size()), endingWaits.size());
    return allConverted && xargsOk ? 0 : 1;
}
