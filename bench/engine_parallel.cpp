// Batches of encodes, four at once: through the program's own batch
// scheduler (the items queued, the preference at "4", the scheduler's
// passes starting the jobs and each job's ending reporting to it) against
// the same argument lines run directly by "xargs -P 4". The figure is the
// ratio of the two wall times, per batch: 16 sources of 1 s, 16 of 3 s and
// 8 of 30 s unless other batches are named.
//
//   bench_engine_parallel [rounds (default 3)] [COUNTxSECONDS ...]

#include "bench_support.h"

#include "batch/batch_list.h"
#include "engine/batch_scheduler.h"
#include "engine/fake_scheduler_host.h"
#include "platform/command_text.h"
#include "prefs/ffmpeg_capabilities.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

using namespace kestrova;

namespace {

struct Batch {
    int count = 0;
    int seconds = 0;
};

struct Result {
    double direct = 1e9;
    double engine = 1e9;
    std::vector<double> ratios;
    std::vector<double> endingWaits;
    int mostAtOnce = 0;
    bool allConverted = true;
    bool xargsOk = true;
};

QString playTimeOf(int seconds)
{
    return QStringLiteral("00:%1:%2.00")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 3;
    std::vector<Batch> batches;
    for (int i = 2; i < argc; ++i) {
        const QStringList parts = QString::fromLocal8Bit(argv[i]).split(QLatin1Char('x'));
        if (parts.size() == 2 && parts[0].toInt() > 0 && parts[1].toInt() > 0)
            batches.push_back({parts[0].toInt(), parts[1].toInt()});
    }
    if (batches.empty())
        batches = {{16, 1}, {16, 3}, {8, 30}};

    bench::QuietHost host;
    bench::setUpEngine(host);
    if (!ffmpegCapabilities().CurrentFFmpegExecutable) {
        std::fprintf(stderr, "ffmpeg not found\n");
        return 1;
    }
    FakeSchedulerHost schedulerHost;
    setSchedulerHost(&schedulerHost);
    prefs().PrefMaxBatchThreads = 3; // row "4": four jobs at once
    QTemporaryDir dir;

    // One source per length.
    std::map<int, QString> sources;
    for (const Batch& b : batches) {
        if (sources.count(b.seconds))
            continue;
        const QString source = dir.filePath(QStringLiteral("src%1.mp4").arg(b.seconds));
        const QString length = QString::number(b.seconds);
        if (!bench::runFfmpeg({"-hide_banner", "-y", "-f", "lavfi", "-i",
                               "testsrc=size=640x360:rate=25:duration=" + length, "-f", "lavfi", "-i",
                               "sine=frequency=440:sample_rate=48000:duration=" + length, "-c:v", "libx264", "-preset",
                               "ultrafast", "-c:a", "aac", source})) {
            std::fprintf(stderr, "could not make the source\n");
            return 1;
        }
        sources[b.seconds] = source;
    }

    std::vector<Result> results(batches.size());
    // Alternating runs, so that a change of the machine's load falls on both.
    for (int r = 0; r < rounds; ++r) {
        for (size_t b = 0; b < batches.size(); ++b) {
            const Batch& batch = batches[b];
            Result& result = results[b];
            const QString& source = sources[batch.seconds];
            auto lineFor = [&](const QString& out) {
                return QStringLiteral(" -i ") + source + QStringLiteral(" -c:v libx264 -preset veryfast -c:a aac -y ")
                    + out;
            };

            // Directly: xargs -P 4, one ffmpeg per line.
            QStringList lines;
            for (int i = 0; i < batch.count; ++i)
                lines << lineFor(dir.filePath(QStringLiteral("x%1.mp4").arg(i))).trimmed();
            QFile list(dir.filePath(QStringLiteral("lines.txt")));
            list.open(QIODevice::WriteOnly | QIODevice::Truncate);
            list.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
            list.close();
            QElapsedTimer directWall;
            directWall.start();
            QProcess xargs;
            xargs.setStandardInputFile(list.fileName());
            xargs.setStandardOutputFile(QProcess::nullDevice());
            xargs.setStandardErrorFile(QProcess::nullDevice());
            xargs.start(QStringLiteral("xargs"),
                        {"-P", "4", "-L", "1", ffmpegCapabilities().CurrentFFmpegExecutable->path()});
            xargs.waitForFinished(-1);
            const double direct = double(directWall.elapsed()) / 1000.0;
            result.xargsOk &= xargs.exitStatus() == QProcess::NormalExit && xargs.exitCode() == 0;

            // Through the scheduler: every item queued as Start All leaves
            // it, one request for a pass, then the passes and the endings.
            // Also measured: how long each job waits between the end of its
            // work and the pass that follows its ending.
            BatchItems.clear();
            batchScheduler().reset();
            std::vector<BatchItemPtr> items;
            for (int i = 0; i < batch.count; ++i) {
                const QString out = dir.filePath(QStringLiteral("e%1.mp4").arg(i));
                items.push_back(bench::jobItem(lineFor(out), out, playTimeOf(batch.seconds)));
                BatchItems.append(items.back());
            }
            QElapsedTimer wall;
            wall.start();
            std::map<const batchObject*, qint64> workDone;
            std::map<const batchObject*, bool> counted;
            qint64 finishedAt = -1;
            QEventLoop loop;
            schedulerHost.onStart = [&](const BatchItemPtr& item) {
                const batchObject* key = item.get();
                QObject::connect(item->Engine->worker(), &FFmpegEngine::ended,
                                 [&workDone, &wall, key] { workDone[key] = wall.elapsed(); });
                const int running = int(
                    std::count_if(items.begin(), items.end(), [](const BatchItemPtr& i) { return bool(i->Engine); }));
                result.mostAtOnce = std::max(result.mostAtOnce, running);
            };
            schedulerHost.onPass = [&](bool anyActive) {
                for (const auto& [key, at] : workDone) {
                    if (!counted[key] && !key->Engine) {
                        counted[key] = true;
                        result.endingWaits.push_back(double(wall.elapsed() - at));
                    }
                }
                if (!anyActive && finishedAt < 0) {
                    finishedAt = wall.elapsed();
                    loop.quit();
                }
            };
            batchScheduler().requestPass();
            loop.exec();
            schedulerHost.onStart = nullptr;
            schedulerHost.onPass = nullptr;
            int converted = 0;
            for (const auto& item : items)
                converted += item->IsConverted;
            result.allConverted &= converted == batch.count;
            const double engine = double(finishedAt) / 1000.0;

            std::printf("round %d, %d x %d s: xargs %.2f s, engine %.2f s, ratio %.3f\n", r + 1, batch.count,
                        batch.seconds, direct, engine, engine / direct);
            std::fflush(stdout);
            result.direct = std::min(result.direct, direct);
            result.engine = std::min(result.engine, engine);
            result.ratios.push_back(engine / direct);
        }
    }
    batchScheduler().reset();
    setSchedulerHost(nullptr);

    bool ok = true;
    for (size_t b = 0; b < batches.size(); ++b) {
        Result& result = results[b];
        std::sort(result.ratios.begin(), result.ratios.end());
        double waits = 0;
        for (const double w : result.endingWaits)
            waits += w;
        std::printf("\n%d encodes of %d s sources, 4 at once, best of %d rounds%s\n", batches[b].count,
                    batches[b].seconds, rounds, result.allConverted ? "" : " (SOME FAILED)");
        std::printf("xargs -P 4        %.2f s\n", result.direct);
        std::printf("engine            %.2f s (at most %d jobs at once)\n", result.engine, result.mostAtOnce);
        std::printf("engine / xargs    %.3f (best times), %.3f (median of the rounds)\n", result.engine / result.direct,
                    result.ratios[result.ratios.size() / 2]);
        std::printf("from the end of a job's work to the next pass: %.1f ms on average over %zu jobs\n",
                    result.endingWaits.empty() ? 0.0 : waits / double(result.endingWaits.size()),
                    result.endingWaits.size());
        ok &= result.allConverted && result.xargsOk;
    }
    return ok ? 0 : 1;
}
