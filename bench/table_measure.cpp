// The whole measurement of an ffmpeg's stream table, as the program runs it
// for an ffmpeg it does not know (ffmpeg/measured_tables.h): its wall time
// until the table is kept, the time until the cells of one preset are in
// use (a preset the batch uses, measured first), the runs of ffmpeg, their
// processor time, this program's own processor time beside them (a share
// of one processor, and per run), and the main thread's longest wait for a
// turn of its event loop meanwhile (what of the measurement the window's
// thread does or waits for: the table put in use, the batch's demand told). The ffmpeg measured is a script
// that runs the given one (default /usr/bin/ffmpeg): Debian's build itself
// is known, and never measured. The per-user folder is a scratch one.
//
// With --stop-at PERCENT the measurement is stopped there as the program's
// end stops it, and measured on from what it kept: the figures of both.
//
//   bench_table_measure [ffmpeg] [--preset "MOV|.mov"] [--stop-at 40]

#include "bench_support.h"

#include "batch/state_reset.h"
#include "ffmpeg/measured_tables.h"
#include "platform/checked_read.h"
#include "platform/user_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <functional>

using namespace kestrova;

namespace {

double seconds(const timeval& t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

struct Times {
    double own = 0;
    double children = 0;
};

Times processorTimes()
{
    rusage self{};
    rusage children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    return {seconds(self.ru_utime) + seconds(self.ru_stime), seconds(children.ru_utime) + seconds(children.ru_stime)};
}

double loadAverage()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : 0;
}

// Runs the event loop until `done` holds, looked at five times a second.
void runUntil(const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer look;
    look.setInterval(200);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    look.start();
    if (!done())
        loop.exec();
}

// Whether the part kept so far holds every copy and subtitle cell of the
// preset.
bool presetKept(const QString& folder, const QString& preset, int copies, int subtitles)
{
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.partial"), QStringLiteral("*.table")})) {
        const platform::RegularFileRead read = platform::readRegularFile(QDir(folder).filePath(name), 1 << 26);
        if (!read.bytes)
            continue;
        if (name.endsWith(QLatin1String(".table")))
            return true;
        const QString text = QString::fromUtf8(*read.bytes);
        if (text.count(QStringLiteral("done\tcopy|") + preset + QLatin1Char('|')) >= copies
            && text.count(QStringLiteral("done\tsubtitle|") + preset + QLatin1Char('|')) >= subtitles)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    QCoreApplication app(argc, argv);
    QString ffmpeg = QStringLiteral("/usr/bin/ffmpeg");
    QString preset = QStringLiteral("MOV|.mov");
    int stopAt = 0;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--preset") && i + 1 < args.size())
            preset = args[++i];
        else if (args[i] == QLatin1String("--stop-at") && i + 1 < args.size())
            stopAt = args[++i].toInt();
        else
            ffmpeg = args[i];
    }
    const QString wrapper = home.filePath(QStringLiteral("ffmpeg"));
    {
        QFile file(wrapper);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write("#!/bin/sh\nexec " + ffmpeg.toUtf8() + " \"$@\"\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    initialiseModuleState();
    MeasuredTables& tables = measuredTables();
    tables.setMeasuring(true);
    tables.setDemand([preset] { return MeasureDemand{0, {preset}}; });
    const QString kept = QDir(platform::userDataFolder()).filePath(QStringLiteral("stream-tables"));
    // The copies and subtitle cells of the preset: as many as the built-in
    // table holds.
    const auto ofPreset = [&preset](const QString& container, const QString& extension) {
        return (container + QLatin1Char('|') + extension).compare(preset, Qt::CaseInsensitive) == 0;
    };
    int copies = 0;
    for (const CopyCell& cell : debianStreamTable().copyCells())
        copies += ofPreset(cell.container, cell.extension) ? 1 : 0;
    int subtitles = 0;
    for (const SubtitleCell& cell : debianStreamTable().subtitleCells())
        subtitles += ofPreset(cell.container, cell.extension) ? 1 : 0;

    std::printf("ffmpeg %s (through a script), %d processors, load %.1f at the start, preset %s (%d copies, %d "
                "subtitle cells)\n",
                qPrintable(ffmpeg), QThread::idealThreadCount(), loadAverage(), qPrintable(preset), copies, subtitles);
    for (int round = 0; round < (stopAt > 0 ? 2 : 1); ++round) {
        const Times before = processorTimes();
        const int runsBefore = tables.measuringRuns();
        const int stepsBefore = tables.stepsMeasured();
        QElapsedTimer clock;
        clock.start();
        double presetIn = -1;
        bool stopped = false;
        const QMetaObject::Connection inUse =
            QObject::connect(&tables, &MeasuredTables::tableInUseChanged, [&](const QString&) {
                if (presetIn < 0 && presetKept(kept, preset, copies, subtitles))
                    presetIn = double(clock.elapsed()) / 1000;
            });
        const QMetaObject::Connection moved = QObject::connect(&tables, &MeasuredTables::progressed, [&] {
            if (round == 0 && stopAt > 0 && !stopped && tables.percentDone(wrapper).value_or(0) >= stopAt) {
                stopped = true;
                tables.stopAll();
            }
        });
        const bench::TurnWatch turns;
        tables.useTableOf(wrapper);
        runUntil([&] { return clock.elapsed() > 2000 && !tables.percentDone(wrapper); });
        QObject::disconnect(inUse);
        QObject::disconnect(moved);
        const Times after = processorTimes();
        const double wall = double(clock.elapsed()) / 1000;
        const int runs = tables.measuringRuns() - runsBefore;
        const double own = after.own - before.own;
        std::printf("%s: %.1f s, the preset's cells in use after %.1f s; %d steps, %d runs of ffmpeg, "
                    "%.1f s of their processor time; this program %.2f s (%.2f %% of a processor, %.2f ms a "
                    "run); load %.1f at the end\n",
                    stopped ? "stopped" : (round == 1 ? "measured on" : "measured"), wall, presetIn,
                    tables.stepsMeasured() - stepsBefore, runs, after.children - before.children, own, 100 * own / wall,
                    runs > 0 ? 1000 * own / runs : 0, loadAverage());
        std::printf("  the main thread: its longest wait for a turn %lld ms, %d waits past 50 ms (%.2f s in all)\n",
                    static_cast<long long>(turns.longestMs), turns.longWaits, double(turns.lostMs) / 1000.0);
        tables.useTableOf(QString());
    }
    return 0;
}
