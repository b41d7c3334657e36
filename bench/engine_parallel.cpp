// Batches of encodes, four at once, through the path a user's Start All
// takes: the sources imported from real files (the import's probe gives
// each item its facts), the items' own lines built by the command-line
// builder (the startup's built-in choice), each queued as Start All queues
// it, the program's own batch scheduler (the preference at "4") starting
// the jobs, and every job ending only once the check of its output against
// its source has decided; against the same encode lines run directly by
// "xargs -P 4". The figure is the ratio of the two wall times, per batch:
// 16 sources of 1 s, 16 of 3 s and 8 of 30 s unless other batches are
// named. The two runs of a round take turns at going first, so that a
// machine that gets busier or quieter over a round weighs on both alike;
// the machine's load (the one-minute average) is printed beside each round.
//
// Each encode is also measured on its own, paired in the same round: its
// wall time (first to last sight) and its own CPU time (user and system, as
// the kernel counts it for that process), on average under xargs and under
// this program, with what the child was given at its start (its open
// descriptors, its nice value, the processors it may run on). Equal CPU
// times with unequal wall times point at the machine or the lanes; more
// CPU per encode under the program points at something the child inherits.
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
// The check of each output decodes it beside the next encode (its sound,
// and its picture where the source then goes to the trash; the
// fingerprints of its first and last pictures and of its source's near the
// span's ends for every job, whatever the Trash setting), in the check's
// decoders (kestrova-decode, kept while the batch runs), or in an ffmpeg
// run of its own in a build from before them: the watch tells those apart
// from the encodes and shows their processor time on its own. With
// "--trash", "Send Source File to the Trash" is on (into a fake trash: the
// sources stay), so that every output's picture is decoded too. The watch
// also counts the encodes running at once (never more than the four
// lanes), and each job's verdict is timed from its encode's end (the last
// ffmpeg run of its work) to the check's decision: the figure a user waits
// on for a long file ("1x600": one 10-minute clip).
//
// With "--window" the batch goes the whole way a user's goes: the real main
// window shown (on the display of the environment, offscreen without one),
// opened and shown by the program's own start-up steps, the sources added
// through its "Add Files" and imported by the real import, and "Start All"
// clicked; the window's own hosts, beats and
// repaints run beside the encodes, and the batch has ended once no item is
// being encoded or checked. The program's own processor time (all its
// threads; its children not counted) is printed beside each run, xargs'
// runs too (there it is the watch's own).
//
// With "--beside-measurement" (and "--window") the ffmpeg is a script that
// runs the one on PATH, which the program does not know: its start-up
// measures its stream table, and the program's batches run beside that
// measurement (measured from the start again whenever it has ended), while
// xargs' run beside nothing (the measurement stopped for them, and resumed
// after, as the program's end and next start would).
//
//   bench_engine_parallel [rounds (default 3)] [COUNTxSECONDS ...] [--trash] [--window] [--beside-measurement]
//
// Run it from the build's bench folder (the built-in presets lie there).

#include "bench_support.h"
#include "import_support.h"
#include "window_support.h"

#include "batch/batch_list.h"
#include "batch/output_reservations.h"
#include "cmdline/common/cmdline_host.h"
#include "cmdline/encode_starter.h"
#include "engine/batch_scheduler.h"
#include "engine/fake_scheduler_host.h"
#include "ffmpeg/measured_tables.h"
#include "media/import_driver.h"
#include "platform/command_text.h"
#include "platform/desktop_services.h"
#include "platform/user_folders.h"
#include "prefs/ffmpeg_capabilities.h"
#include "ui/main/main_window.h"
#include "ui/main/main_window_startup.h"
#include "ui/main/settings_list.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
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
    std::vector<double> cpuRatios;        // each encode's own CPU, engine / xargs
    std::vector<double> wallEachRatios;   // each encode's wall time, engine / xargs
    std::vector<double> startAllMs;       // Start All's own time: the items queued, their lines built
    std::vector<double> verdictMs;        // from each encode's end to its job's verdict
    std::vector<double> programCpuShares; // the program's own CPU over its encodes' CPU
    int mostAtOnce = 0;
    int mostEncodesAtOnce = 0;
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
        // A kept decoder's time so far is this watch's; a later watch
        // counts what it adds.
        for (const auto& [pid, cpu] : m_decodes)
            countedDecoderTime()[pid] = cpu.second;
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
    // The checks' decodes: the processor time of the decoding processes
    // (ffmpeg decode runs, or the kept decoders), added up.
    double decodeSeconds() const
    {
        double sum = 0;
        for (const auto& [pid, cpu] : m_decodes)
            sum += cpu.second - cpu.first;
        return sum;
    }
    size_t decodeCount() const { return m_decodes.size(); }
    // The most encodes seen running at once.
    int mostEncodesAtOnce() const { return m_mostAtOnce; }

    // Where the lanes' idle time lies (s): until every lane had its first
    // encode (each lane's wait from the watch's start, added up), the
    // hand-overs (from the end of an encode to the start of the one that
    // took its lane, added up), and after each lane's last encode, to `end`
    // (the batch's end, s since the watch began: the uneven last ends and
    // the last checks).
    struct LaneIdle {
        double ramp = 0;
        double handOvers = 0;
        double tail = 0;
        // From the last encode's end to `end`: what the batch's end waits
        // for once no encode runs (the last checks), apart from the uneven
        // ends of the lanes.
        double afterLast = 0;
    };
    LaneIdle laneIdle(double end, int lanes) const
    {
        std::vector<std::pair<qint64, qint64>> spans;
        for (const auto& [pid, seen] : m_seen)
            spans.push_back(seen);
        std::sort(spans.begin(), spans.end());
        LaneIdle idle;
        // Each start takes the lane that was freed first.
        std::vector<qint64> freedAt;
        for (const auto& [first, last] : spans) {
            if (int(freedAt.size()) < lanes) {
                idle.ramp += double(first) / 1000.0;
            } else {
                const auto earliest = std::min_element(freedAt.begin(), freedAt.end());
                idle.handOvers += double(std::max<qint64>(0, first - *earliest)) / 1000.0;
                freedAt.erase(earliest);
            }
            freedAt.push_back(last);
        }
        for (const qint64 last : freedAt)
            idle.tail += std::max(0.0, end - double(last) / 1000.0);
        if (!freedAt.empty())
            idle.afterLast = std::max(0.0, end - double(*std::max_element(freedAt.begin(), freedAt.end())) / 1000.0);
        return idle;
    }

    // Each encode's own figures, on average over the encodes seen.
    struct PerEncode {
        double wall = 0;       // s
        double cpu = 0;        // s, user and system
        double fds = 0;        // descriptors open at its first sight
        double nice = 0;       // its nice value
        double processors = 0; // processors it may run on
    };
    PerEncode perEncode() const
    {
        PerEncode mean;
        if (m_seen.empty())
            return mean;
        for (const auto& [pid, seen] : m_seen) {
            const Facts& facts = m_facts.at(pid);
            mean.wall += double(seen.second - seen.first) / 1000.0;
            mean.cpu += facts.cpu;
            mean.fds += facts.fds;
            mean.nice += facts.nice;
            mean.processors += facts.processors;
        }
        const double n = double(m_seen.size());
        mean.wall /= n;
        mean.cpu /= n;
        mean.fds /= n;
        mean.nice /= n;
        mean.processors /= n;
        return mean;
    }

private:
    struct Facts {
        double cpu = 0;
        int fds = 0;
        int nice = 0;
        int processors = 0;
    };

    // The process' CPU time so far (s) and its nice value, from its stat
    // line; false once it is gone, or has ended and waits to be reaped (a
    // zombie keeps its name, not its command line: an ended decode would
    // pass for an encode).
    // The decoders' CPU time that earlier watches counted (a decoder is
    // kept from one batch to the next).
    static std::map<qint64, double>& countedDecoderTime()
    {
        static std::map<qint64, double> counted;
        return counted;
    }

    static bool readStat(const QString& pid, double* cpu, int* nice)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        // The fields after the name, which is in brackets and may hold spaces.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 17 || fields[0] == "Z")
            return false;
        static const double ticks = double(::sysconf(_SC_CLK_TCK));
        *cpu = (fields[11].toDouble() + fields[12].toDouble()) / ticks;
        *nice = fields[16].toInt();
        return true;
    }

    // An ffmpeg run of a check's decode writes to the null muxer without
    // status lines.
    static bool isDecode(const QString& pid)
    {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly))
            return false;
        const QList<QByteArray> args = cmdline.readAll().split('\0');
        return args.contains("-nostats") && args.contains("null");
    }

    static int openDescriptors(const QString& pid)
    {
        return int(
            QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
    }

    static int allowedProcessors(const QString& pid)
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (::sched_getaffinity(pid_t(pid.toLongLong()), sizeof set, &set) != 0)
            return 0;
        return CPU_COUNT(&set);
    }

    void look()
    {
        // The children a process forked, listed by the thread that forked
        // them (a process' main thread, here).
        QFile list(QStringLiteral("/proc/%1/task/%1/children").arg(m_parent));
        if (!list.open(QIODevice::ReadOnly))
            return;
        const qint64 now = m_clock.elapsed();
        int encodes = 0;
        for (const QByteArray& pid : list.readAll().split(' ')) {
            if (pid.trimmed().isEmpty())
                continue;
            QFile comm(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(pid.trimmed())));
            if (!comm.open(QIODevice::ReadOnly))
                continue;
            const QByteArray program = comm.readAll().trimmed();
            const bool decoder = program == "kestrova-decode";
            if (program != "ffmpeg" && !decoder)
                continue;
            const QString name = QString::fromLatin1(pid.trimmed());
            const qint64 id = name.toLongLong();
            double cpu = 0;
            int nice = 0;
            if (!readStat(name, &cpu, &nice))
                continue;
            if (const auto decode = m_decodes.find(id); decode != m_decodes.end()) {
                decode->second.second = cpu;
                continue;
            }
            if (decoder || (!m_seen.count(id) && isDecode(name))) {
                const auto counted = countedDecoderTime().find(id);
                m_decodes.emplace(id, std::pair{counted == countedDecoderTime().end() ? 0.0 : counted->second, cpu});
                continue;
            }
            ++encodes;
            auto found = m_seen.find(id);
            if (found == m_seen.end()) {
                m_seen.emplace(id, std::pair{now, now});
                m_facts[id] = {cpu, openDescriptors(name), nice, allowedProcessors(name)};
            } else {
                found->second.second = now;
                m_facts[id].cpu = cpu;
            }
        }
        m_mostAtOnce = std::max(m_mostAtOnce, encodes);
    }

    qint64 m_parent;
    QElapsedTimer m_clock;
    std::map<qint64, std::pair<qint64, qint64>> m_seen;
    std::map<qint64, Facts> m_facts;
    // Each decoding process' CPU time counted by earlier watches, and at
    // its last sight.
    std::map<qint64, std::pair<double, double>> m_decodes;
    int m_mostAtOnce = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// One run of a batch: its wall time and what the watch saw of it.
struct Run {
    double wall = 0;
    double encodes = 0; // the encodes' own time, added up
    size_t seen = 0;    // the encodes the watch saw
    double decodes = 0; // the checks' decodes' processor time, added up
    size_t decodesSeen = 0;
    int mostEncodesAtOnce = 0;
    double programCpu = 0; // this process' own processor time over the run, s
    // The processor time of the children that ended over the run, s: xargs
    // and its encodes, or the program's encodes, its checks' ffmpeg runs and
    // any other child it ran beside them (a kept decoder is not counted).
    double childrenCpu = 0;
    // What of that is neither an encode the watch saw nor a check's decode.
    double otherChildrenCpu() const { return std::max(0.0, childrenCpu - each.cpu * double(seen) - decodes); }
    ChildWatch::PerEncode each;
    ChildWatch::LaneIdle lanes;
    // The window's thread's waits for a turn (the program's runs).
    qint64 longestTurnMs = 0;
    int longTurns = 0;
    qint64 lostTurnMs = 0;
    void take(const bench::TurnWatch& turns)
    {
        longestTurnMs = turns.longestMs;
        longTurns = turns.longWaits;
        lostTurnMs = turns.lostMs;
    }
    // What the watch saw over the run (its wall time set).
    void take(const ChildWatch& watch)
    {
        encodes = watch.encodeSeconds();
        seen = watch.count();
        decodes = watch.decodeSeconds();
        decodesSeen = watch.decodeCount();
        mostEncodesAtOnce = watch.mostEncodesAtOnce();
        each = watch.perEncode();
        lanes = watch.laneIdle(wall, 4);
    }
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

// The processor time of this process' ended children (user and system,
// ms): of every child it has waited for, and of theirs.
double endedChildrenCpuMs()
{
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// The machine's load: the one-minute average.
double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.readAll().split(' ').value(0).toDouble();
}

// The items of `files`, imported as Add Files imports them; empty when the
// import did not give one item per file.
std::vector<BatchItemPtr> importItems(const QStringList& files, MainWindow* window, FakeDialogs* dialogs)
{
    BatchItems.clear();
    if (window) {
        RefreshBatchList();
        if (!bench::addFilesThroughTheWindow(*window, *dialogs, files, 120000) || BatchItems.count() != files.size())
            return {};
        return std::vector<BatchItemPtr>(BatchItems.begin(), BatchItems.end());
    }
    std::vector<File> chosen;
    for (const QString& file : files)
        chosen.push_back(makeFile(file));
    ImportFilesToBatch(chosen);
    while (importIsRunning())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (BatchItems.count() != files.size())
        return {};
    return std::vector<BatchItemPtr>(BatchItems.begin(), BatchItems.end());
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    const bool withWindow = std::any_of(
        argv + 1, argv + argc, [](const char* arg) { return QLatin1String(arg) == QLatin1String("--window"); });
    // The window on the display of the environment; the engine alone
    // offscreen.
    if (withWindow) {
        qputenv("HOME", home.path().toUtf8());
        QStandardPaths::setTestModeEnabled(true);
    } else {
        bench::useOffscreenPrivateHome(home);
    }
    std::unique_ptr<QGuiApplication> app =
        withWindow ? std::make_unique<QApplication>(argc, argv) : std::make_unique<QGuiApplication>(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 3;
    std::vector<Batch> batches;
    bool trash = false;
    bool besideMeasurement = false;
    for (int i = 2; i < argc; ++i) {
        if (QLatin1String(argv[i]) == QLatin1String("--trash")) {
            trash = true;
            continue;
        }
        if (QLatin1String(argv[i]) == QLatin1String("--beside-measurement")) {
            besideMeasurement = true;
            continue;
        }
        const QStringList parts = QString::fromLocal8Bit(argv[i]).split(QLatin1Char('x'));
        if (parts.size() == 2 && parts[0].toInt() > 0 && parts[1].toInt() > 0)
            batches.push_back({parts[0].toInt(), parts[1].toInt()});
    }
    if (batches.empty())
        batches = {{16, 1}, {16, 3}, {8, 30}};

    FakeDialogs dialogs;
    const QString ffmpeg = withWindow ? bench::setUpImportWithDialogs(dialogs) : bench::findFfmpeg();
    if (ffmpeg.isEmpty() || (!withWindow && !bench::setUpImport(ffmpeg)))
        return 1;
    if (besideMeasurement && !withWindow) {
        std::fprintf(stderr, "--beside-measurement needs --window: the program's start-up measures\n");
        return 1;
    }
    // The script in ffmpeg's place, a stranger to the program.
    const QString script = QDir(home.path()).filePath(QStringLiteral("ffmpeg"));
    if (besideMeasurement) {
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly)
            || file.write("#!/bin/sh\n# measured beside the batches\nexec " + QFile::encodeName(ffmpeg) + " \"$@\"\n")
                < 0)
            return 1;
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(script);
    }
    // The measurement beside the program's runs: going on (from what it
    // kept, or from the start once it has ended), or stopped for xargs'.
    int stepsBefore = 0;
    const auto measuring = [&](bool on) {
        if (!besideMeasurement)
            return;
        if (!on) {
            measuredTables().stopAll();
            return;
        }
        stepsBefore = measuredTables().stepsMeasured();
        if (measuredTables().percentDone(script))
            return;
        for (const QString& kept : QDir(QDir(platform::userDataFolder()).filePath(QStringLiteral("stream-tables")))
                                       .entryList({QStringLiteral("*.table")}, QDir::Files))
            QFile::remove(QDir(platform::userDataFolder()).filePath(QStringLiteral("stream-tables/") + kept));
        measuredTables().useTableOf(script);
        if (!bench::runEventsUntil([&] { return measuredTables().percentDone(script).has_value(); }, 60000))
            std::fprintf(stderr, "the measurement did not start\n");
    };
    prefs().PrefAfterFinished = AfterFinishedDoNothing;
    prefs().PrefShowNotification = false;
    bench::QuietHost host;
    FakeSchedulerHost schedulerHost;
    // The starters' host: no window to ask; what a start that is refused
    // says is printed.
    struct PrintingStarts : CmdlineHost {
        void showMessage(const QString& message, const QString& explanation) override
        {
            std::fprintf(stderr, "%s %s\n", qPrintable(message), qPrintable(explanation));
        }
    } starts;
    // The window installs the program's own hosts. It opens and shows as
    // the program's start-up has it, so that what that arms after the
    // first frame (the stream table's lookup, or its measurement, the
    // other programs' journals looked at) runs beside the batches as it
    // does beside a user's.
    MainWindow* window = nullptr;
    MainWindowStartup startup;
    if (withWindow) {
        startup.open();
        startup.show();
        window = &MainWindow::instance();
        bench::runEventsFor(1000);
    } else {
        setEngineHost(&host);
        setSchedulerHost(&schedulerHost);
        setCmdlineHost(&starts);
    }
    prefs().PrefMaxBatchThreads = 3; // row "4": four jobs at once
    platform::FakeTrash fakeTrash;
    platform::setTrashServiceForTesting(&fakeTrash);
    prefs().PrefSendtoTrash = trash;
    QTemporaryDir dir;

    // The sources of each batch: one clip per length, linked under a name
    // of its own for each item.
    std::map<std::pair<int, int>, QStringList> sources;
    for (const Batch& b : batches) {
        const QString length = QString::number(b.seconds);
        const QString clip = dir.filePath(QStringLiteral("clip%1s.mp4").arg(b.seconds));
        if (!QFileInfo::exists(clip)
            && !bench::runFfmpeg({"-hide_banner", "-y", "-f", "lavfi", "-i",
                                  "testsrc=size=640x360:rate=25:duration=" + length, "-f", "lavfi", "-i",
                                  "sine=frequency=440:sample_rate=48000:duration=" + length, "-c:v", "libx264",
                                  "-preset", "ultrafast", "-c:a", "aac", clip})) {
            std::fprintf(stderr, "could not make the source\n");
            return 1;
        }
        const QString folder = dir.filePath(QStringLiteral("sources %1x%2").arg(b.count).arg(b.seconds));
        QDir().mkpath(folder);
        QStringList& files = sources[{b.count, b.seconds}];
        for (int i = 0; i < b.count; ++i) {
            files << folder + QStringLiteral("/clip%1.mp4").arg(i, 2, 10, QLatin1Char('0'));
            if (::link(QFile::encodeName(clip).constData(), QFile::encodeName(files.last()).constData()) != 0)
                QFile::copy(clip, files.last());
        }
    }

    std::vector<Result> results(batches.size());
    // Alternating runs, so that a change of the machine's load falls on both.
    for (int r = 0; r < rounds; ++r) {
        for (size_t b = 0; b < batches.size(); ++b) {
            const Batch& batch = batches[b];
            Result& result = results[b];
            const QString round =
                dir.filePath(QStringLiteral("round %1 %2x%3").arg(r).arg(batch.count).arg(batch.seconds));
            const QString engineFolder = round + QStringLiteral("/engine");
            const QString xargsFolder = round + QStringLiteral("/xargs");
            QDir().mkpath(engineFolder);
            QDir().mkpath(xargsFolder);

            // The sources imported; the lines the builder makes for them,
            // for xargs with its own outputs (the builder's reservations
            // given back, so that the engine's build takes the same names).
            batchScheduler().reset();
            const std::vector<BatchItemPtr> items =
                importItems(sources[{batch.count, batch.seconds}], window, &dialogs);
            if (items.empty()) {
                std::fprintf(stderr, "the import failed\n");
                return 1;
            }
            QStringList lines;
            for (const BatchItemPtr& item : items) {
                item->destinationPath = makeFile(engineFolder);
                // The lines are ready on a later turn, once the start's looks
                // beside the window have answered.
                std::optional<StartOutcome> prepared;
                if (prepareItemLines(item, BuildRequest(), [&prepared](StartOutcome outcome) { prepared = outcome; }))
                    while (!prepared)
                        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
                if (prepared != StartOutcome::Queued || !item->outputFile) {
                    std::fprintf(stderr, "the line of %s could not be built: %s\n",
                                 qPrintable(item->sourcePath->path()), qPrintable(item->failure.reason()));
                    return 1;
                }
                const QString output = item->outputFile->path();
                QString line = item->plan.encodeLine;
                line.replace(platform::quoteArg(output),
                             platform::quoteArg(xargsFolder + QLatin1Char('/') + item->outputFile->name()));
                lines << line.trimmed();
                releaseOutputReservations(*item);
                item->outputFile = nullptr;
            }

            if (r == 0)
                std::printf("%d x %d s, the builder's line of the first item: %s\n", batch.count, batch.seconds,
                            qPrintable(lines.front()));

            // Directly: xargs -P 4, one ffmpeg per line.
            const auto runXargs = [&] {
                QFile list(round + QStringLiteral("/lines.txt"));
                list.open(QIODevice::WriteOnly | QIODevice::Truncate);
                list.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
                list.close();
                QElapsedTimer directWall;
                directWall.start();
                const double cpuBefore = bench::processCpuMs();
                const double childrenBefore = endedChildrenCpuMs();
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
                run.programCpu = (bench::processCpuMs() - cpuBefore) / 1000.0;
                run.childrenCpu = (endedChildrenCpuMs() - childrenBefore) / 1000.0;
                run.take(watch);
                result.xargsOk &= xargs.exitStatus() == QProcess::NormalExit && xargs.exitCode() == 0;
                return run;
            };

            // Through the scheduler: Start All queues every item's job (its
            // lines built again, as a start builds them) with the scheduler,
            // then the passes and the endings. Also measured: how long each
            // job waits between the end of its work and the pass that
            // follows its ending.
            const auto runEngine = [&] {
                ChildWatch watch(QCoreApplication::applicationPid());
                const bench::TurnWatch turns;
                QElapsedTimer wall;
                wall.start();
                const double cpuBefore = bench::processCpuMs();
                const double childrenBefore = endedChildrenCpuMs();
                std::map<const BatchItem*, qint64> workDone;
                std::map<const BatchItem*, bool> counted;
                qint64 finishedAt = -1;
                QEventLoop loop;
                std::map<const BatchItem*, qint64> encodeDone;
                schedulerHost.onStart = [&](const BatchItemPtr& item) {
                    const BatchItem* key = item.get();
                    QObject::connect(item->Engine->worker(), &FFmpegEngine::lastRunEnded,
                                     [&encodeDone, &wall, key] { encodeDone[key] = wall.elapsed(); });
                    QObject::connect(item->Engine->worker(), &FFmpegEngine::ended, [&, key] {
                        workDone[key] = wall.elapsed();
                        if (const auto encoded = encodeDone.find(key); encoded != encodeDone.end())
                            result.verdictMs.push_back(double(workDone[key] - encoded->second));
                    });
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
                QElapsedTimer startAll;
                startAll.start();
                for (const BatchItemPtr& item : items)
                    StartItemEncoding(item);
                result.startAllMs.push_back(double(startAll.nsecsElapsed()) / 1e6);
                loop.exec();
                schedulerHost.onStart = nullptr;
                schedulerHost.onPass = nullptr;
                watch.stop();
                const double programCpu = (bench::processCpuMs() - cpuBefore) / 1000.0;
                int converted = 0;
                for (const auto& item : items)
                    converted += item->IsConverted;
                result.allConverted &= converted == batch.count;
                Run run;
                run.programCpu = programCpu;
                run.childrenCpu = (endedChildrenCpuMs() - childrenBefore) / 1000.0;
                run.wall = double(finishedAt) / 1000.0;
                run.take(watch);
                run.take(turns);
                return run;
            };

            // Through the window: "Start All" clicked, then the batch to its
            // end (no item encoding or being checked, nothing queued).
            const auto runWindow = [&] {
                ChildWatch watch(QCoreApplication::applicationPid());
                const bench::TurnWatch turns;
                QElapsedTimer wall;
                wall.start();
                const double cpuBefore = bench::processCpuMs();
                const double childrenBefore = endedChildrenCpuMs();
                bench::click(window->CanvasLeftPane, QPoint(20, 125)); // Start All
                const auto ended = [&] {
                    if (batchScheduler().runningJobs() > 0 || !batchScheduler().queuedJobs().empty())
                        return false;
                    return std::none_of(items.begin(), items.end(), [](const BatchItemPtr& item) {
                        return bool(item->Engine) || item->IsConverting || batchScheduler().isStarting(item);
                    });
                };
                int busy = 0;
                const bool done = bench::runEventsUntil(
                    [&] {
                        busy = std::max(busy, int(std::count_if(items.begin(), items.end(), [](const BatchItemPtr& i) {
                                            return bool(i->Engine);
                                        })));
                        return ended();
                    },
                    3600 * 1000);
                Run run;
                run.wall = double(wall.elapsed()) / 1000.0;
                watch.stop();
                run.programCpu = (bench::processCpuMs() - cpuBefore) / 1000.0;
                run.childrenCpu = (endedChildrenCpuMs() - childrenBefore) / 1000.0;
                result.mostAtOnce = std::max(result.mostAtOnce, busy);
                int converted = 0;
                for (const auto& item : items)
                    converted += item->IsConverted;
                result.allConverted &= done && converted == batch.count;
                run.take(watch);
                run.take(turns);
                return run;
            };
            const auto runProgram = [&] { return withWindow ? runWindow() : runEngine(); };

            const double load = loadAverage();
            Run direct;
            Run engine;
            const auto xargsBesideNothing = [&] {
                measuring(false);
                return runXargs();
            };
            const auto programBesideMeasurement = [&] {
                measuring(true);
                Run run = runProgram();
                if (besideMeasurement)
                    std::printf("  beside the program's batch: %d steps of the measurement, %s\n",
                                measuredTables().stepsMeasured() - stepsBefore,
                                measuredTables().percentDone(script)
                                    ? qPrintable(QStringLiteral("%1 % done").arg(*measuredTables().percentDone(script)))
                                    : "ended");
                return run;
            };
            if (r % 2 == 0) {
                direct = xargsBesideNothing();
                engine = programBesideMeasurement();
            } else {
                engine = programBesideMeasurement();
                direct = xargsBesideNothing();
            }

            std::printf(
                "round %d, %d x %d s (%s first, load %.1f): xargs %.2f s, engine %.2f s, ratio %.3f; encodes' own time "
                "%.2f / %.2f s (ratio %.3f), lanes idle %.2f / %.2f s (%zu / %zu encodes seen); ratio at the "
                "same encode speed %.3f\n",
                r + 1, batch.count, batch.seconds, r % 2 == 0 ? "xargs" : "engine", load, direct.wall, engine.wall,
                engine.wall / direct.wall, direct.encodes, engine.encodes, engine.encodes / direct.encodes,
                direct.idle(), engine.idle(), direct.seen, engine.seen, sameSpeedRatio(engine, direct));
            std::printf("  the checks' decodes beside the encodes: %zu decoding processes, %.2f s of processor time "
                        "added up; at most %d / %d encodes at once; load after the round %.1f\n",
                        engine.decodesSeen, engine.decodes, direct.mostEncodesAtOnce, engine.mostEncodesAtOnce,
                        loadAverage());
            result.mostEncodesAtOnce = std::max(result.mostEncodesAtOnce, engine.mostEncodesAtOnce);
            std::printf("  each encode, xargs / engine: wall %.3f / %.3f s (ratio %.3f), own CPU %.3f / %.3f s "
                        "(ratio %.3f); given at its start: %.1f / %.1f descriptors, nice %.0f / %.0f, %.0f / %.0f "
                        "processors\n",
                        direct.each.wall, engine.each.wall, engine.each.wall / direct.each.wall, direct.each.cpu,
                        engine.each.cpu, engine.each.cpu / direct.each.cpu, direct.each.fds, engine.each.fds,
                        direct.each.nice, engine.each.nice, direct.each.processors, engine.each.processors);
            std::printf("  the lanes' idle time, xargs / program: until each lane's first encode %.2f / %.2f s, "
                        "hand-overs %.2f / %.2f s, after each lane's last encode %.2f / %.2f s (after the batch's "
                        "last encode %.2f / %.2f s)\n",
                        direct.lanes.ramp, engine.lanes.ramp, direct.lanes.handOvers, engine.lanes.handOvers,
                        direct.lanes.tail, engine.lanes.tail, direct.lanes.afterLast, engine.lanes.afterLast);
            std::printf("  the window's thread beside its encodes: its longest wait for a turn %lld ms, %d waits past "
                        "50 ms (%.2f s in all)\n",
                        static_cast<long long>(engine.longestTurnMs), engine.longTurns,
                        double(engine.lostTurnMs) / 1000.0);
            std::printf("  this process' own processor time: %.2f s beside xargs (the watch), %.2f s beside its own "
                        "encodes (%.1f %% of their processor time)\n",
                        direct.programCpu, engine.programCpu,
                        100.0 * engine.programCpu / std::max(1e-9, engine.each.cpu * double(engine.seen)));
            std::printf("  the program's other children (neither an encode nor a check's decode): %.2f s of processor "
                        "time beside its encodes (%.1f %% of theirs)\n",
                        engine.otherChildrenCpu(),
                        100.0 * engine.otherChildrenCpu() / std::max(1e-9, engine.each.cpu * double(engine.seen)));
            result.programCpuShares.push_back(engine.programCpu
                                              / std::max(1e-9, engine.each.cpu * double(engine.seen)));
            result.cpuRatios.push_back(engine.each.cpu / direct.each.cpu);
            result.wallEachRatios.push_back(engine.each.wall / direct.each.wall);
            std::fflush(stdout);
            result.direct = std::min(result.direct, direct.wall);
            result.engine = std::min(result.engine, engine.wall);
            result.ratios.push_back(engine.wall / direct.wall);
            result.sameSpeedRatios.push_back(sameSpeedRatio(engine, direct));
        }
    }
    // The measurement's threads end before the program's statics do.
    measuredTables().stopAll();
    batchScheduler().reset();
    if (withWindow) {
        BatchItems.clear();
        delete MainWindow::existing();
    }
    setSchedulerHost(nullptr);
    setCmdlineHost(nullptr);
    setEngineHost(nullptr);
    platform::setTrashServiceForTesting(nullptr);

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
        std::printf("%s %.2f s (at most %d items busy at once, encoding or being checked)\n",
                    withWindow ? "window           " : "engine           ", result.engine, result.mostAtOnce);
        std::printf("engine / xargs    %.3f (best times), %.3f (median of the rounds)\n", result.engine / result.direct,
                    result.ratios[result.ratios.size() / 2]);
        std::printf("at the same encode speed %.3f (median of the rounds; %.3f to %.3f)\n",
                    result.sameSpeedRatios[result.sameSpeedRatios.size() / 2], result.sameSpeedRatios.front(),
                    result.sameSpeedRatios.back());
        std::sort(result.cpuRatios.begin(), result.cpuRatios.end());
        std::sort(result.wallEachRatios.begin(), result.wallEachRatios.end());
        std::printf("each encode under the engine against xargs: own CPU %.3f, wall %.3f (medians of the rounds)\n",
                    result.cpuRatios[result.cpuRatios.size() / 2],
                    result.wallEachRatios[result.wallEachRatios.size() / 2]);
        double startAll = 0;
        for (const double ms : result.startAllMs)
            startAll += ms;
        std::sort(result.programCpuShares.begin(), result.programCpuShares.end());
        std::printf("the program's own processor time: %.1f %% of its encodes' (median of the rounds)\n",
                    100.0 * result.programCpuShares[result.programCpuShares.size() / 2]);
        std::printf("Start All (the lines built, the items queued): %.1f ms on average\n",
                    result.startAllMs.empty() ? 0.0 : startAll / double(result.startAllMs.size()));
        std::sort(result.verdictMs.begin(), result.verdictMs.end());
        double verdicts = 0;
        for (const double ms : result.verdictMs)
            verdicts += ms;
        if (!result.verdictMs.empty())
            std::printf("from an encode's end to its verdict: %.0f ms on average, %.0f ms at most, over %zu jobs\n",
                        verdicts / double(result.verdictMs.size()), result.verdictMs.back(), result.verdictMs.size());
        std::printf("at most %d encodes at once under the engine\n", result.mostEncodesAtOnce);
        std::printf("from the end of a job's work to the next pass: %.1f ms on average over %zu jobs\n",
                    result.endingWaits.empty() ? 0.0 : waits / double(result.endingWaits.size()),
                    result.endingWaits.size());
        ok &= result.allConverted && result.xargsOk;
    }
    return ok ? 0 : 1;
}
