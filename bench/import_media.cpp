// Imports generated media files into the batch and compares the time with
// running "ffmpeg -i" on each file directly, one after the other. The bare
// runs of half the files go before the import and those of the other half
// after it, so that a load on the machine that changes while the benchmark
// runs weighs on both sides alike.
//
//   bench_import_media [file count, default 200] [files side by side, default the import's own]
//
// While the import runs, a 10 ms timer ticks on the main thread; every gap
// of more than 100 ms between two ticks is told with what the main thread
// did in it: its own processor time, the time it waited for a processor
// (the kernel's schedstat), and the longest events it handled.

#include "import_support.h"

#include "batch/batch_list.h"
#include "media/import_driver.h"
#include "platform/process_runner.h"
#include "platform/user_folders.h"
#include "prefs/preferences.h"
#include "records/records.h"
#include "rules/container_rules.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

using namespace kestrova;

namespace {

// True when the program ran to its end within two minutes.
bool run(const QString& program, const QStringList& args)
{
    const platform::RunResult result = platform::runToEnd(program, args, 120000);
    return result.started && !result.timedOut;
}

// The main thread's processor time and its time waiting for a processor,
// in nanoseconds, from /proc (zero where it cannot be read).
struct ThreadTimes {
    qint64 running = 0;
    qint64 waiting = 0;
};

ThreadTimes mainThreadTimes()
{
    static const QString path = QStringLiteral("/proc/self/task/%1/schedstat").arg(::syscall(SYS_gettid));
    QFile file(path);
    ThreadTimes times;
    if (!file.open(QIODevice::ReadOnly))
        return times;
    const QList<QByteArray> fields = file.readAll().simplified().split(' ');
    if (fields.size() >= 2) {
        times.running = fields[0].toLongLong();
        times.waiting = fields[1].toLongLong();
    }
    return times;
}

// The main thread's own processor time, in nanoseconds.
qint64 threadCpuNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// One event handled on the main thread, outermost only: when, how long,
// how much of it on a processor.
struct Step {
    qint64 startNs = 0;
    qint64 ns = 0;
    qint64 cpuNs = 0;
    QByteArray receiver;
    int type = 0;
};

// Times every event the main thread handles; keeps the ones of 2 ms or more.
class TimedApplication : public QGuiApplication {
public:
    using QGuiApplication::QGuiApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (depth_++ > 0 || !clock.isValid()) {
            const bool handled = QGuiApplication::notify(receiver, event);
            --depth_;
            return handled;
        }
        const qint64 start = clock.nsecsElapsed();
        const qint64 cpuStart = threadCpuNs();
        const int type = event->type();
        const QByteArray name = receiver->metaObject()->className();
        const bool handled = QGuiApplication::notify(receiver, event);
        --depth_;
        const qint64 ns = clock.nsecsElapsed() - start;
        if (ns >= 2000000 && steps.size() < 100000)
            steps.push_back({start, ns, threadCpuNs() - cpuStart, name, type});
        return handled;
    }

    QElapsedTimer clock;
    std::vector<Step> steps;

private:
    int depth_ = 0;
};

// A gap of more than 100 ms between two ticks.
struct Gap {
    qint64 endNs = 0;
    qint64 ms = 0;
    qint64 items = 0;
    ThreadTimes during;
};

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    bench::useOffscreenPrivateHome(home);
    TimedApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200;
    if (argc > 2)
        setImportParallelismForTesting(QString::fromLocal8Bit(argv[2]).toInt());

    const QString ffmpeg = bench::findFfmpeg();
    if (ffmpeg.isEmpty())
        return 1;
    QTemporaryDir dir;
    const QStringList files = bench::makeClips(ffmpeg, dir, count, 3);
    if (files.isEmpty())
        return 1;

    QElapsedTimer timer;
    const auto bareRuns = [&](int first) {
        timer.restart();
        for (int i = first; i < files.size(); i += 2)
            run(ffmpeg, {QStringLiteral("-i"), files[i]});
        return timer.elapsed();
    };
    qint64 bare = bareRuns(0);

    if (!bench::setUpImport(ffmpeg))
        return 1;
    std::vector<File> filesToImport;
    for (const QString& file : files)
        filesToImport.push_back(makeFile(file));
    timer.restart();
    ImportFilesToBatch(filesToImport);
    // The import runs on from the event loop; the longest gap between two
    // ticks of a 10 ms timer tells whether the window would have stayed
    // responsive.
    qint64 longestGap = 0;
    qint64 itemsAtLongestGap = 0;
    qint64 gapsOver100 = 0;
    std::vector<Gap> gaps;
    QElapsedTimer sinceTick;
    sinceTick.start();
    app.clock.start();
    ThreadTimes atTick = mainThreadTimes();
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 gap = sinceTick.restart();
        const ThreadTimes now = mainThreadTimes();
        if (gap > 100) {
            ++gapsOver100;
            gaps.push_back({app.clock.nsecsElapsed(),
                            gap,
                            BatchItems.count(),
                            {now.running - atTick.running, now.waiting - atTick.waiting}});
        }
        atTick = now;
        if (gap > longestGap) {
            longestGap = gap;
            itemsAtLongestGap = BatchItems.count();
        }
    });
    ticks.start(10);
    while (importIsRunning())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 imported = timer.elapsed();
    bare += bareRuns(1);

    // The format rules the import ran once at its end for the last item,
    // timed again on their own (no windows: the rules record their steps).
    QElapsedTimer rulesTimer;
    rulesTimer.start();
    if (!BatchItems.isEmpty()) {
        const BatchItemPtr last = BatchItems.at(BatchItems.lastIndex());
        ApplyContainerRules(last, last->EncodeContainer, true);
    }
    const qint64 rulesNs = rulesTimer.nsecsElapsed();

    std::printf("files:               %d\n", count);
    std::printf("bare ffmpeg -i runs: %lld ms\n", static_cast<long long>(bare));
    std::printf("import:              %lld ms (%lld items, probe + thumbnail + MediaInfo per file)\n",
                static_cast<long long>(imported), static_cast<long long>(BatchItems.count()));
    std::printf("ratio import / bare: %.2f\n", bare > 0 ? double(imported) / double(bare) : 0.0);
    std::printf("format rules, once:  %.3f ms\n", double(rulesNs) / 1e6);
    std::printf("longest gap between 10 ms timer ticks: %lld ms (ending with %lld items made; %lld gaps over 100 ms)\n",
                static_cast<long long>(longestGap), static_cast<long long>(itemsAtLongestGap),
                static_cast<long long>(gapsOver100));
    for (const Gap& gap : gaps) {
        std::printf("  gap of %lld ms at %lld items: main thread ran %.1f ms, waited for a processor %.1f ms\n",
                    static_cast<long long>(gap.ms), static_cast<long long>(gap.items), double(gap.during.running) / 1e6,
                    double(gap.during.waiting) / 1e6);
        const qint64 from = gap.endNs - gap.ms * 1000000;
        for (const Step& step : app.steps) {
            if (step.startNs + step.ns >= from && step.startNs <= gap.endNs)
                std::printf("    event %d to %s: %.1f ms (%.1f ms on a processor)\n", step.type,
                            step.receiver.constData(), double(step.ns) / 1e6, double(step.cpuNs) / 1e6);
        }
    }
    std::vector<Step> longest = app.steps;
    std::sort(longest.begin(), longest.end(), [](const Step& a, const Step& b) { return a.ns > b.ns; });
    longest.resize(std::min<size_t>(longest.size(), 5));
    for (const Step& step : longest)
        std::printf("longest event: %d to %s, %.1f ms (%.1f ms on a processor)\n", step.type, step.receiver.constData(),
                    double(step.ns) / 1e6, double(step.cpuNs) / 1e6);
    return BatchItems.count() == count ? 0 : 2;
}
