// Imports generated media files into the batch and compares the time with
// running "ffmpeg -i" on each file directly, one after the other. The bare
// runs of half the files go before the import and those of the other half
// after it, so that a load on the machine that changes while the benchmark
// runs weighs on both sides alike.
//
//   bench_import_media [file count, default 200] [files side by side, default the import's own]

#include "import_support.h"

#include "batch/batch_list.h"
#include "media/import_driver.h"
#include "platform/process_runner.h"
#include "platform/user_folders.h"
#include "prefs/preferences.h"
#include "rules/container_rules.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace kestrova;

namespace {

// True when the program ran to its end within two minutes.
bool run(const QString& program, const QStringList& args)
{
    const platform::RunResult result = platform::runToEnd(program, args, 120000);
    return result.started && !result.timedOut;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    bench::useOffscreenPrivateHome(home);
    QGuiApplication app(argc, argv);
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

    bench::setUpImport(ffmpeg);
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
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 gap = sinceTick.restart();
        gapsOver100 += gap > 100;
        if (gap > longestGap) {
            longestGap = gap;
            itemsAtLongestGap = BatchItems.count();
        }
    });
    ticks.start(10);
    while (ImportIsRunning())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 imported = timer.elapsed();
    bare += bareRuns(1);

    // The format rules the import ran once at its end for the last item,
    // timed again on their own (no windows: the rules record their steps).
    QElapsedTimer rulesTimer;
    rulesTimer.start();
    if (!BatchItems.isEmpty())
        ApplyContainerRules(BatchItems.at(BatchItems.lastIndex())->EncodeContainer, true);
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
    return BatchItems.count() == count ? 0 : 2;
}
