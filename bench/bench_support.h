#pragma once

// Shared pieces of the engine benchmarks: a host that shows nothing, the
// event loop until a condition holds, job items, and the main thread's
// waits for a turn.

#include "batch/state_reset.h"
#include "engine/engine_host.h"
#include "engine/fake_engine_host.h"
#include "engine/main_engine.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/preferences.h"
#include "records/advanced_record.h"
#include "records/batch_item.h"
#include "records/general_record.h"
#include "records/video_record.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <QDir>
#include <QFile>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <utility>

namespace kestrova::bench {

// Shows nothing and reaches no desktop service.
class QuietHost : public FakeEngineHost {};

inline void setUpEngine(QuietHost& host)
{
    QStandardPaths::setTestModeEnabled(true);
    initialiseModuleState();
    prefs().PrefAfterFinished = AfterFinishedDoNothing;
    setEngineHost(&host);
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")));
}

// Runs the event loop, looking at `done` every `pollMs`.
inline void runUntil(const std::function<bool()>& done, int pollMs = 100)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(pollMs);
    if (!done())
        loop.exec();
}

inline BatchItemPtr jobItem(const QString& line, const QString& output, const QString& playTime)
{
    auto item = std::make_shared<BatchItem>();
    item->EncodeGeneralObject.push_back(std::make_shared<GeneralObject>());
    item->EncodeAdvancedObject.push_back(std::make_shared<AdvancedObject>());
    item->EncodeVideoStreamsObjects.push_back(std::make_shared<VideoObject>());
    item->plan.encodeLine = line;
    item->outputFile = makeFile(output);
    item->PlayTime = playTime;
    item->status = StatusQueued;
    return item;
}

// CPU seconds (user + system) of this process alone, children excluded.
inline double ownCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of each thread of this process now, by its id: its name and
// its time (the kernel's per-thread clock, to the nanosecond).
struct ThreadCpu {
    QString name;
    double seconds = 0;
};
inline std::map<long, ThreadCpu> threadCpuSeconds()
{
    std::map<long, ThreadCpu> threads;
    for (const QString& entry : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const long tid = entry.toLong();
        // The kernel's clock of one thread of this process (CPUCLOCK_SCHED).
        const clockid_t clock = clockid_t((~tid) << 3) | 6;
        timespec at{};
        if (tid <= 0 || clock_gettime(clock, &at) != 0)
            continue;
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(tid));
        ThreadCpu thread;
        if (comm.open(QIODevice::ReadOnly))
            thread.name = QString::fromUtf8(comm.readAll()).trimmed();
        thread.seconds = double(at.tv_sec) + double(at.tv_nsec) / 1e9;
        threads[tid] = thread;
    }
    return threads;
}

// The CPU time each thread took from `before` to now, the main thread
// first (those that took none left out).
inline void printThreadCpu(const std::map<long, ThreadCpu>& before)
{
    const long self = long(::getpid());
    std::printf("by thread        ");
    for (const auto& [tid, now] : threadCpuSeconds()) {
        const auto was = before.find(tid);
        const double used = now.seconds - (was == before.end() ? 0.0 : was->second.seconds);
        if (used > 0.0005 || tid == self)
            std::printf(" %s%s %.3f s", tid == self ? "main " : "", qPrintable(now.name), used);
    }
    std::printf("\n");
}

// How long the main thread went without a turn of its event loop while it
// lived: a timer every 10 ms, and its gaps past 50 ms (a step of the main
// thread that held every other: a job's hand-over, its check's next step,
// a wait on another thread, work of its own).
class TurnWatch {
public:
    TurnWatch()
    {
        m_clock.start();
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            const qint64 gap = now - std::exchange(m_last, now);
            longestMs = std::max(longestMs, gap);
            if (gap > 50) {
                ++longWaits;
                lostMs += gap - 10;
            }
        });
        m_timer.start();
    }
    qint64 longestMs = 0;
    int longWaits = 0;
    qint64 lostMs = 0; // past the timer's own 10 ms, added up

private:
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    QTimer m_timer;
};

// Runs ffmpeg directly (for making sources); true on success.
inline bool runFfmpeg(const QStringList& args)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")), args);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace kestrova::bench
