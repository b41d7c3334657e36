// Batches of encodes, four at once: through the program's own batch
// scheduler (the items queued, the preference at "4", the scheduler's
// passes starting the jobs and each job's ending reporting to it) against
// the same argument lines run directly by "xargs -P 4". The figure is the
// ratio of the two wall times, per batch: 16 sources of 1 s, 16 of 3 s and
// 8 of 30 s unless other batches are named. The two runs of a round take
// turns at going first, so that a machine that gets busier or quieter over
// a round weighs on both alike.
//
// Each round also shows what the wall times are made of. A thread beside
// the runs looks at the ffmpeg children every 5 ms (xargs' children, or this
// program's own) and keeps when each was first and last seen: the encodes'
// own time (all jobs added up) and the lanes' idle time (four lanes for the
// wall time, less the encodes' time: the waits between one job's end and
// the next one's start, and the last jobs' uneven ends). A ratio that
// follows the encodes' time is the machine's (the encodes ran slower or
// faster: on a shared machine the other work comes and goes); one that
// follows the idle time is the scheduler's or the job endings'. So beside
// the ratio of the wall times stands the ratio at the same encode speed:
// the engine's lanes' time with xargs' encodes in it, against xargs' lanes'
// time, (engine's idle + xargs' encodes) / (xargs' idle + xargs' encodes).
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

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>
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
    std::vector<double> sameSpeedRatios;
    std::vector<double> endingWaits;
    int mostAtOnce = 0;
    bool allConverted = true;
    bool xargsOk = true;
};

// The ffmpeg children of a process, watched from a thread of their own:
// when each was first and last seen (ms since the watch began).
class ChildWatch {
public:
    explicit ChildWatch(qint64 parent) : m_parent(parent)
    {
        m_clock.start();
        m_thread = std::thread([this] {
            while (!m_stop.load()) {
                look();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~ChildWatch() { stop(); }
    void stop()
    {
        if (!m_thread.joinable())
            return;
        m_stop = true;
        m_thread.join();
    }

    // The encodes' own time (each one's span added up) in seconds.
    double encodeSeconds() const
    {
        double sum = 0;
        for (const auto& [pid, seen] : m_seen)
            sum += double(seen.second - seen.first) / 1000.0;
        return sum;
    }
    size_t count() const { return m_seen.size(); }

private:
    void look()
    {
        // The children a process forked, listed by the thread that forked
        // them (a process' main thread, here).
        QFile list(QStringLiteral("/proc/%1/task/%1/children").arg(m_parent));
        if (!list.open(QIODevice::ReadOnly))
            return;
        const qint64 now = m_clock.elapsed();
        for (const QByteArray& pid : list.readAll().split(' ')) {
            if (pid.trimmed().isEmpty())
                continue;
            QFile comm(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(pid.trimmed())));
            if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "ffmpeg")
                continue;
            const qint64 id = pid.trimmed().toLongLong();
            auto found = m_seen.find(id);
            if (found == m_seen.end())
                m_seen.emplace(id, std::pair{now, now});
            else
                found->second.second = now;
        }
    }

    qint64 m_parent;
    QElapsedTimer m_clock;
    std::map<qint64, std::pair<qint64, qint64>> m_seen;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// One run of a batch: its wall time and what the watch saw of it.
struct Run {
    double wall = 0;
    double encodes = 0; // the encodes' own time, added up
    size_t seen = 0;    // the encodes the watch saw
    // The lanes' time left idle: four lanes for the wall time, less the
    // encodes' time.
    double idle() const { return 4 * wall - encodes; }
};

// The engine's wall time against xargs' had its encodes taken as long as
// xargs' did: what is left is the lanes' idle time of each.
double sameSpeedRatio(const Run& engine, const Run& direct)
{
    return (engine.idle() + direct.encodes) / (direct.idle() + direct.encodes);
}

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
            const auto runXargs = [&] {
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
                ChildWatch watch(xargs.processId());
                xargs.waitForFinished(-1);
                Run run;
                run.wall = double(directWall.elapsed()) / 1000.0;
                watch.stop();
                run.encodes = watch.encodeSeconds();
                run.seen = watch.count();
                result.xargsOk &= xargs.exitStatus() == QProcess::NormalExit && xargs.exitCode() == 0;
                return run;
            };

            // Through the scheduler: every item queued as Start All leaves
            // it, one request for a pass, then the passes and the endings.
            // Also measured: how long each job waits between the end of its
            // work and the pass that follows its ending.
            const auto runEngine = [&] {
                BatchItems.clear();
                batchScheduler().reset();
                std::vector<BatchItemPtr> items;
                for (int i = 0; i < batch.count; ++i) {
                    const QString out = dir.filePath(QStringLiteral("e%1.mp4").arg(i));
                    items.push_back(bench::jobItem(lineFor(out), out, playTimeOf(batch.seconds)));
                    BatchItems.append(items.back());
                }
                ChildWatch watch(QCoreApplication::applicationPid());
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
                    const int running = int(std::count_if(items.begin(), items.end(),
                                                          [](const BatchItemPtr& i) { return bool(i->Engine); }));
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
                watch.stop();
                int converted = 0;
                for (const auto& item : items)
                    converted += item->IsConverted;
                result.allConverted &= converted == batch.count;
                Run run;
                run.wall = double(finishedAt) / 1000.0;
                run.encodes = watch.encodeSeconds();
                run.seen = watch.count();
                return run;
            };

            Run direct;
            Run engine;
            if (r % 2 == 0) {
                direct = runXargs();
                engine = runEngine();
            } else {
                engine = runEngine();
                direct = runXargs();
            }

            std::printf("round %d, %d x %d s (%s first): xargs %.2f s, engine %.2f s, ratio %.3f; encodes' own time "
                        "%.2f / %.2f s (ratio %.3f), lanes idle %.2f / %.2f s (%zu / %zu encodes seen); ratio at the "
                        "same encode speed %.3f\n",
                        r + 1, batch.count, batch.seconds, r % 2 == 0 ? "xargs" : "engine", direct.wall, engine.wall,
                        engine.wall / direct.wall, direct.encodes, engine.encodes, engine.encodes / direct.encodes,
                        direct.idle(), engine.idle(), direct.seen, engine.seen, sameSpeedRatio(engine, direct));
            std::fflush(stdout);
            result.direct = std::min(result.direct, direct.wall);
            result.engine = std::min(result.engine, engine.wall);
            result.ratios.push_back(engine.wall / direct.wall);
            result.sameSpeedRatios.push_back(sameSpeedRatio(engine, direct));
        }
    }
    batchScheduler().reset();
    setSchedulerHost(nullptr);

    bool ok = true;
    for (size_t b = 0; b < batches.size(); ++b) {
        Result& result = results[b];
        std::sort(result.ratios.begin(), result.ratios.end());
        std::sort(result.sameSpeedRatios.begin(), result.sameSpeedRatios.end());
        double waits = 0;
        for (const double w : result.endingWaits)
            waits += w;
        std::printf("\n%d encodes of %d s sources, 4 at once, best of %d rounds%s\n", batches[b].count,
                    batches[b].seconds, rounds, result.allConverted ? "" : " (SOME FAILED)");
        std::printf("xargs -P 4        %.2f s\n", result.direct);
        std::printf("engine            %.2f s (at most %d jobs at once)\n", result.engine, result.mostAtOnce);
        std::printf("engine / xargs    %.3f (best times), %.3f (median of the rounds)\n", result.engine / result.direct,
                    result.ratios[result.ratios.size() / 2]);
        std::printf("at the same encode speed %.3f (median of the rounds; %.3f to %.3f)\n",
                    result.sameSpeedRatios[result.sameSpeedRatios.size() / 2], result.sameSpeedRatios.front(),
                    result.sameSpeedRatios.back());
        std::printf("from the end of a job's work to the next pass: %.1f ms on average over %zu jobs\n",
                    result.endingWaits.empty() ? 0.0 : waits / double(result.endingWaits.size()),
                    result.endingWaits.size());
        ok &= result.allConverted && result.xargsOk;
    }
    return ok ? 0 : 1;
}
