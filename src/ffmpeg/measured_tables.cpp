#include "ffmpeg/measured_tables.h"

#include "batch/state_reset.h"
#include "ffmpeg/checksum.h"
#include "platform/checked_read.h"
#include "platform/checked_save.h"
#include "platform/user_folders.h"
#include "records/record_types.h"
#include "rules/stream_table_facts.h"
#include "rules/stream_table_measure.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFutureWatcher>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace kestrova {

namespace {

// A kept table is at most this large (Debian's text is about 300 KB).
constexpr qint64 kTableLimit = qint64(16) * 1024 * 1024;
// How often a measurement keeps what it has measured, at most.
constexpr qint64 kKeepEveryMs = 3000;
// How often the main thread tells a measurement what the batch asks.
constexpr int kDemandBeatMs = 1000;

// The line a part measured so far keeps for each step done.
const QLatin1String kDoneMark("done\t");
// The line a kept file opens with: the key of the ffmpeg it was measured
// on, under the same seal as its cells.
const QLatin1String kFFmpegMark("ffmpeg\t");

QString ffmpegLine(const QString& key)
{
    return kFFmpegMark + key + QLatin1Char('\n');
}

// The lines of a kept file for the ffmpeg of `key`, its seal and the line
// naming the ffmpeg taken off; or why the file is not taken.
struct KeptLines {
    std::optional<QString> lines;
    QString why;
};

KeptLines keptLines(const QString& key, const QString& text)
{
    const std::optional<QString> lines = unsealedText(text);
    if (!lines)
        return {std::nullopt, QStringLiteral("it is cut short or changed")};
    const QString named = ffmpegLine(key);
    if (lines->startsWith(named))
        return {lines->mid(named.size()), {}};
    // Copied in from another ffmpeg's, or kept before a file named its
    // ffmpeg: its cells may be another build's.
    if (lines->startsWith(kFFmpegMark))
        return {std::nullopt, QStringLiteral("it was measured on another ffmpeg")};
    return {std::nullopt, QStringLiteral("it does not name the ffmpeg it was measured on")};
}

struct Partial {
    QSet<QString> done;
    StreamTable cells;
};

// The text of a part measured so far: the ffmpeg it is of, the steps
// done, then their cells (a table's lines), sealed as a whole.
QByteArray partialText(const QString& key, const QStringList& done, const StreamTable& cells)
{
    QString text = ffmpegLine(key);
    for (const QString& id : done)
        text += kDoneMark + id + QLatin1Char('\n');
    return sealedText(text + cells.lines()).toUtf8();
}

// A part measured so far, or why it is not taken.
std::optional<Partial> partialFromText(const QString& key, const QString& text, QString* why)
{
    const KeptLines lines = keptLines(key, text);
    *why = lines.why;
    if (!lines.lines)
        return std::nullopt;
    Partial partial;
    QString cellLines;
    for (const QString& line : lines.lines->split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(kDoneMark))
            partial.done.insert(line.mid(kDoneMark.size()));
        else
            cellLines += line + QLatin1Char('\n');
    }
    // A part kept before its first cell (its clips made) holds no step.
    std::optional<StreamTable> cells = StreamTable::fromLines(cellLines, false);
    if (!cells || (partial.done.isEmpty() && !cellLines.isEmpty())) {
        *why = QStringLiteral("it is cut short or changed");
        return std::nullopt;
    }
    partial.cells = std::move(*cells);
    return partial;
}

// How a kept file was kept: the reason it could not be (nullopt when it
// was), and what stood in its place that was put aside for it.
struct Kept {
    std::optional<QString> failure;
    QString replaced; // "a named pipe", "a read-only file"; empty for none
};

// Keeps `bytes` as the file at `path`, in the program's own folder of
// tables: whatever stands there that is not a regular file the program may
// write (a named pipe, a folder, a link, a read-only file) is removed
// first, never written through or waited on.
Kept saveKept(const QString& path, const QByteArray& bytes)
{
    Kept kept;
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        kept.failure = QStringLiteral("the folder could not be made");
        return kept;
    }
    if (const std::optional<QString> kind = platform::notOwnRegularFileKind(path)) {
        kept.replaced = *kind;
        const QFileInfo there(path);
        const bool removed = there.isDir() && !there.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
        if (!removed) {
            kept.failure = QStringLiteral("%1 stands in its place and could not be removed").arg(*kind);
            return kept;
        }
    }
    kept.failure = platform::saveFile(path, bytes);
    return kept;
}

// What the user reads of a file kept for a table: where it stands, and
// what became of it.
QString keptNotice(const QString& path, const Kept& kept)
{
    const QString file = QDir::toNativeSeparators(path);
    if (kept.failure)
        return QStringLiteral("What is measured could not be kept in \"%1\": %2.").arg(file, *kept.failure);
    if (!kept.replaced.isEmpty())
        return QStringLiteral("\"%1\" was %2: what is measured was kept in its place.").arg(file, kept.replaced);
    return {};
}

// The processors the batch leaves free.
int freeLanes(const MeasureDemand& demand)
{
    const int processors = std::max(1, QThread::idealThreadCount());
    return int(std::lround(processors * (1.0 - std::clamp(demand.batchShare, 0.0, 1.0))));
}

QString presetKey(const QString& container, const QString& extension)
{
    return container.toLower() + QLatin1Char('|') + extension.toLower();
}

// Whether the file is an executable program (ELF) rather than a script.
bool isProgramFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
        && file.read(4)
        == QByteArrayLiteral("\x7f"
                             "ELF");
}

struct Found {
    QString key;
    bool builtIn = false;
    std::optional<StreamTable> table;
    std::optional<Partial> partial;
    QStringList notices; // why a kept file was not taken
};

// Why a file kept for a table is not taken: the reason it could not be
// read, or `why` its text is not taken (cut short, changed, of another
// ffmpeg); nullopt for one that is not there.
std::optional<QString> notTaken(const platform::RegularFileRead& read, const QString& why)
{
    if (read.missing)
        return std::nullopt;
    return read.bytes ? why : read.error;
}

// Read beside the main thread: the executable's checksum (the whole file),
// its facts, and the table kept for it.
Found findTable(const QString& ffmpeg)
{
    Found found;
    const QString checksum = GetFileChecksum(QStringLiteral("SHA256"), makeFile(ffmpeg)).trimmed();
    if (checksum.isEmpty() || checksum == QLatin1String("Error"))
        return found;
    const std::optional<QString> facts = readTableFacts(ffmpeg);
    // An ffmpeg that does not tell its facts writes nothing a table could
    // hold: Debian's stands.
    if (!facts)
        return found;
    const QString fingerprint = tableFactsFingerprint(*facts);
    if (fingerprint == debianTableFingerprint() && isProgramFile(ffmpeg)) {
        found.builtIn = true;
        return found;
    }
    found.key = QString::fromLatin1(
        QCryptographicHash::hash(
            QStringLiteral("%1|%2|%3").arg(checksum, fingerprint).arg(kTableMeasureRevision).toUtf8(),
            QCryptographicHash::Sha256)
            .toHex());
    // A kept table is taken only whole, as it was written and for this
    // ffmpeg: one cut short, changed, of another kind, of another ffmpeg or
    // unreadable is measured again, from what a part kept before holds
    // where that is whole and this ffmpeg's.
    const QString tablePath = measuredTablePath(found.key);
    const platform::RegularFileRead table = platform::readOwnRegularFile(tablePath, kTableLimit);
    QString tableWhy;
    if (table.bytes)
        found.table = keptTableFromText(found.key, QString::fromUtf8(*table.bytes), &tableWhy);
    if (found.table)
        return found;
    if (const std::optional<QString> why = notTaken(table, tableWhy))
        found.notices << QStringLiteral("The stream table kept in \"%1\" was not used (%2): it is measured again.")
                             .arg(QDir::toNativeSeparators(tablePath), *why);
    const QString partialPath = partialTablePath(found.key);
    const platform::RegularFileRead partial = platform::readOwnRegularFile(partialPath, kTableLimit);
    QString partialWhy;
    if (partial.bytes)
        found.partial = partialFromText(found.key, QString::fromUtf8(*partial.bytes), &partialWhy);
    if (const std::optional<QString> why = found.partial ? std::nullopt : notTaken(partial, partialWhy))
        found.notices << QStringLiteral("What was measured before, kept in \"%1\", was not used (%2).")
                             .arg(QDir::toNativeSeparators(partialPath), *why);
    return found;
}

const ModuleStateReset resetMeasuredTables([] {
    MeasuredTables& tables = MeasuredTables::instance();
    tables.stopAll();
    tables.setSelectionForTesting({});
    tables.setHoldAfterForTesting(0);
    tables.setMeasuring(false);
    tables.setDemand({});
    tables.forgetForTesting();
    useStreamTable(nullptr);
});

} // namespace

// One measurement: its steps run on threads of its own, as many at once as
// it is given lanes (none while it is given none), their children at the
// lowest priority; the main thread hears of it through posted calls.
class Measurement {
public:
    Measurement(QString ffmpeg, QString key, const TableSelection& selection, const QSet<QString>& done,
                const StreamTable& cells, int holdAfter)
        : m_ffmpeg(std::move(ffmpeg)), m_key(std::move(key)), m_steps(selection), m_measure(m_ffmpeg, m_work.path()),
          m_holdAfter(holdAfter), m_serial(++lastSerial)
    {
        m_measure.stopWhen(&m_stop);
        for (const TablePreset& preset : m_steps.presets())
            m_presetKeys << presetKey(preset.container, preset.extension);
        m_steps.resume(done, cells);
        m_percent = m_steps.percentDone();
        m_shown = m_percent;
        m_keptAt.start();
    }
    ~Measurement()
    {
        stop();
        join();
    }
    Measurement(const Measurement&) = delete;
    Measurement& operator=(const Measurement&) = delete;

    quint64 serial() const { return m_serial; }
    const QString& ffmpeg() const { return m_ffmpeg; }
    const QString& key() const { return m_key; }
    int percent() const { return m_percent.load(); }
    int runs() const { return m_measure.runs(); }
    int stepsMeasured() const { return m_measured.load(); }

    // Holds once this many steps are measured (0: never).
    void holdAfter(int steps)
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_holdAfter = steps;
        m_wake.notify_all();
    }

    // The cells measured so far (main thread, before the start).
    StreamTable cells()
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        return m_steps.table();
    }

    // The table the measurement last put in use, over Debian's (main
    // thread; null before the first).
    const std::shared_ptr<const StreamTable>& inUse() const { return m_inUse; }
    void setInUse(std::shared_ptr<const StreamTable> table) { m_inUse = std::move(table); }

    void start()
    {
        const int threads = m_threadCount;
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_alive = threads;
        }
        if (!m_work.isValid()) {
            m_alive = 0;
            post(std::nullopt, QStringLiteral("no work folder could be made"), {});
            return;
        }
        // A thread for each processor.
        m_threads.reserve(std::size_t(threads));
        for (int lane = 0; lane < threads; ++lane)
            m_threads.emplace_back([this, lane] { work(lane); });
    }

    // What the batch asks (main thread). It takes no lock of the
    // measurement's: a step's thread may hold that for long on a busy
    // machine, and the window's thread, which starts the
    // batch's jobs, never waits for it. The threads read the demand as
    // they pick their next step.
    void setDemand(int lanes, const QStringList& presets)
    {
        QSet<QString> first;
        for (const QString& preset : presets)
            first.insert(preset.toLower());
        bool any = false;
        for (qsizetype p = 0; p < m_presetKeys.size(); ++p) {
            const bool batchs = first.contains(m_presetKeys[p]);
            m_firstAsked[std::size_t(p)] = batchs;
            any = any || batchs;
        }
        m_anyFirstAsked = any;
        ++m_demandSerial;
        // A lane the batch has taken gives it back at once: the step it
        // runs is stopped, its runs killed, and run again later (the step's
        // thread looks at its lane again once it has lowered its stop).
        const int now = std::clamp(lanes, 0, m_threadCount);
        const int before = m_lanes.exchange(now);
        for (int lane = now; lane < before; ++lane) {
            ++m_laneTaken[std::size_t(lane)];
            m_laneStop[std::size_t(lane)] = true;
        }
        m_wake.notify_all();
    }

    // Every thread ends, its run killed; the last keeps what was measured.
    void stop()
    {
        m_stop = true;
        for (int lane = 0; lane < m_threadCount; ++lane)
            m_laneStop[std::size_t(lane)] = true;
        m_wake.notify_all();
    }

    void join()
    {
        for (std::jthread& thread : m_threads)
            if (thread.joinable())
                thread.join();
        m_threads.clear();
    }

private:
    // The next step to run: a cell of a preset the batch uses that can run,
    // else a clip such a cell still needs, else any clip still needed (the
    // cells wait on them), else the rest, an encoder's sizes (the longest
    // steps) before the copies and the subtitles.
    std::optional<std::size_t> pick()
    {
        const std::vector<TableStep>& steps = m_steps.steps();
        const auto ready = [this](std::size_t i) { return m_steps.readiness(i) == TableMeasurement::Readiness::Ready; };
        if (m_anyFirst) {
            for (std::size_t i = 0; i < steps.size(); ++i)
                if (steps[i].ofPreset() && firstPreset(steps[i]) && ready(i))
                    return i;
            for (std::size_t i = 0; i < steps.size(); ++i)
                if (steps[i].clip() && m_steps.clipNeededBy(i, m_first))
                    return i;
        }
        for (std::size_t i = 0; i < steps.size(); ++i)
            if (steps[i].clip() && ready(i))
                return i;
        for (std::size_t i = 0; i < steps.size(); ++i)
            if (steps[i].kind == TableStep::Kind::Sizes && ready(i))
                return i;
        for (std::size_t i = 0; i < steps.size(); ++i)
            if (steps[i].ofPreset() && ready(i))
                return i;
        return std::nullopt;
    }

    bool firstPreset(const TableStep& step) const { return !m_first.empty() && m_first[std::size_t(step.preset)]; }

    // Takes the batch's presets as the main thread last told them (under
    // m_lock).
    void takeDemand()
    {
        const unsigned serial = m_demandSerial.load();
        if (serial == m_demandTaken)
            return;
        m_demandTaken = serial;
        m_first.assign(std::size_t(m_presetKeys.size()), false);
        for (std::size_t p = 0; p < m_first.size(); ++p)
            m_first[p] = m_firstAsked[p].load();
        m_anyFirst = m_anyFirstAsked.load();
    }

    bool laneFree(int lane) const
    {
        const int lanes = m_lanes.load();
        return lane < lanes;
    }

    // Whether a preset the batch uses has a cell still to measure.
    bool firstPending()
    {
        const std::vector<TableStep>& steps = m_steps.steps();
        for (std::size_t i = 0; i < steps.size(); ++i)
            if (steps[i].ofPreset() && firstPreset(steps[i])
                && m_steps.readiness(i) != TableMeasurement::Readiness::Done)
                return true;
        return false;
    }

    void work(int lane)
    {
        std::atomic<bool>& laneStop = m_laneStop[std::size_t(lane)];
        StreamTableMeasure::stopThisThreadsRunsWhen(&laneStop);
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            if (m_stop || m_ended)
                break;
            // A lane the batch holds, or a measurement held (the tests').
            // While anything of the batch is under way it holds every lane:
            // even a run at the lowest priority slows the encodes beside it
            // (cache, memory, the processors' shared cores).
            // A hold counts the steps the other lanes are measuring too.
            // The demand is told without the lock, so a lane given back
            // may be missed by a thread about to wait: it looks again
            // within the demand's beat.
            if (!laneFree(lane) || (m_holdAfter > 0 && m_measured + m_claimed >= m_holdAfter)) {
                m_wake.wait_for(lock, std::chrono::milliseconds(kDemandBeatMs));
                continue;
            }
            takeDemand();
            const std::optional<std::size_t> step = pick();
            if (!step) {
                if (m_running == 0) {
                    // Nothing left that can run: the whole table is in (or,
                    // should a step never come ready, what was measured).
                    finishWhole(lock);
                    break;
                }
                m_wake.wait(lock);
                continue;
            }
            // The cells measured together with it in a few runs of ffmpeg
            // (no more than a hold lets be measured).
            const std::vector<std::size_t> group = m_steps.together(
                *step, m_holdAfter > 0 ? std::max(1, m_holdAfter - m_measured - m_claimed) : kTableCellsARun);
            int claimed = 0;
            for (const std::size_t i : group) {
                m_steps.markRunning(i);
                claimed += m_steps.steps()[i].clip() ? 0 : 1;
            }
            m_claimed += claimed;
            ++m_running;
            const unsigned taken = m_laneTaken[std::size_t(lane)];
            laneStop = false;
            // Taken since it was looked at: the stop just lowered may have
            // been the batch's.
            if (!laneFree(lane)) {
                --m_running;
                m_claimed -= claimed;
                for (const std::size_t i : group)
                    m_steps.putBack(i);
                m_wake.notify_all();
                continue;
            }
            lock.unlock();
            std::vector<TableStepResult> results = m_steps.run(group, m_measure);
            lock.lock();
            --m_running;
            m_claimed -= claimed;
            const auto putBack = [&] {
                for (const std::size_t i : group)
                    m_steps.putBack(i);
            };
            if (m_stop) {
                putBack();
                break;
            }
            // Its lane was taken meanwhile: what the steps gave is not
            // whole, and they run again.
            if (m_laneTaken[std::size_t(lane)] != taken) {
                putBack();
                m_wake.notify_all();
                continue;
            }
            bool first = false;
            for (std::size_t k = 0; k < group.size(); ++k) {
                const TableStep& ran = m_steps.steps()[group[k]];
                first = first || (ran.ofPreset() && firstPreset(ran));
                m_steps.finish(group[k], std::move(results[k]));
                if (!ran.clip()) {
                    ++m_measured;
                    m_dirty = true;
                }
            }
            m_wake.notify_all();
            m_percent = m_steps.percentDone();
            if (m_holdAfter > 0 && m_measured >= m_holdAfter && !m_saving) {
                keepPartial(lock);
                continue;
            }
            // The batch's presets all measured: their rows know at once.
            const bool keepNow = (first && !firstPending()) || m_keptAt.elapsed() >= kKeepEveryMs;
            if (keepNow && !m_saving)
                keepPartial(lock);
            else if (m_percent != m_shown) {
                m_shown = m_percent.load();
                post(nullptr);
            }
        }
        // The last thread out keeps what was measured.
        if (--m_alive == 0 && !m_ended) {
            if (m_dirty)
                keepPartial(lock);
            m_ended = true;
            lock.unlock();
            post(std::nullopt, m_failure, {});
        }
    }

    // Keeps the part measured so far (the lock held on entry and exit, let
    // go for the save) and puts its cells in use.
    void keepPartial(std::unique_lock<std::mutex>& lock)
    {
        m_saving = true;
        m_dirty = false;
        const QStringList done = m_steps.doneIds();
        const StreamTable cells = m_steps.table();
        m_shown = m_percent.load();
        lock.unlock();
        const QString path = partialTablePath(m_key);
        const Kept kept = saveKept(path, partialText(m_key, done, cells));
        // The table put in use is made here, not on the window's thread.
        post(overDebianTable(cells), keptNotice(path, kept));
        lock.lock();
        m_failure = kept.failure.value_or(QString());
        m_saving = false;
        m_keptAt.restart();
        m_wake.notify_all();
    }

    void finishWhole(std::unique_lock<std::mutex>& lock)
    {
        m_ended = true;
        m_stop = true;
        m_wake.notify_all();
        // A part being kept goes first: the whole table takes its place.
        m_wake.wait(lock, [this] { return !m_saving; });
        const bool whole = m_steps.complete();
        auto table = std::make_shared<const StreamTable>(m_steps.table());
        const QStringList done = m_steps.doneIds();
        lock.unlock();
        const bool kept = whole && !table->copyCells().empty();
        const QString path = kept ? measuredTablePath(m_key) : partialTablePath(m_key);
        const Kept saved = saveKept(path, kept ? keptTableText(m_key, *table) : partialText(m_key, done, *table));
        if (kept && !saved.failure)
            QFile::remove(partialTablePath(m_key));
        post(whole ? std::optional<std::shared_ptr<const StreamTable>>(overDebianTable(*table)) : std::nullopt,
             saved.failure.value_or(QString()), keptNotice(path, saved));
        lock.lock();
    }

    // Tells the main thread that it moved on (and the cells measured so
    // far over Debian's, when given, with what became of the file they
    // were kept in); the row reads how far.
    void post(const std::shared_ptr<const StreamTable>& cells, const QString& notice = {})
    {
        QMetaObject::invokeMethod(
            &MeasuredTables::instance(),
            [serial = m_serial, cells, notice] { MeasuredTables::instance().measurementMoved(serial, cells, notice); },
            Qt::QueuedConnection);
    }

    // Tells the main thread of the end: the whole table, or none (what was
    // measured is kept for the next start).
    void post(const std::optional<std::shared_ptr<const StreamTable>>& whole, const QString& failure,
              const QString& notice)
    {
        QMetaObject::invokeMethod(
            &MeasuredTables::instance(),
            [serial = m_serial, whole, failure, notice] {
                MeasuredTables::instance().measurementEnded(serial, whole.value_or(nullptr), failure, notice);
            },
            Qt::QueuedConnection);
    }

    const QString m_ffmpeg;
    const QString m_key;
    QTemporaryDir m_work;
    TableMeasurement m_steps; // under m_lock
    StreamTableMeasure m_measure;
    int m_holdAfter; // under m_lock
    const quint64 m_serial;
    // A thread for each processor, as many of them running steps as the
    // batch leaves lanes.
    const int m_threadCount = std::max(1, QThread::idealThreadCount());
    // By lane: raised to stop the runs of its step (the lane taken by the
    // batch, or the measurement stopped).
    std::unique_ptr<std::atomic<bool>[]> m_laneStop = std::make_unique<std::atomic<bool>[]>(std::size_t(m_threadCount));
    static inline std::atomic<quint64> lastSerial{0};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_percent{0};
    std::atomic<int> m_measured{0};
    std::mutex m_lock;
    std::condition_variable m_wake;
    // The demand, written by the main thread without the lock: the lanes
    // the batch leaves, each lane's times taken, the batch's presets (by
    // their place in m_presetKeys) and the count of demands told.
    QStringList m_presetKeys; // "container|extension", lowered, in m_steps.presets()
    std::atomic<int> m_lanes{1};
    std::unique_ptr<std::atomic<unsigned>[]> m_laneTaken =
        std::make_unique<std::atomic<unsigned>[]>(std::size_t(m_threadCount));
    std::unique_ptr<std::atomic<bool>[]> m_firstAsked =
        std::make_unique<std::atomic<bool>[]>(std::size_t(m_steps.presets().size()));
    std::atomic<bool> m_anyFirstAsked{false};
    std::atomic<unsigned> m_demandSerial{0};
    // The main thread's own.
    std::shared_ptr<const StreamTable> m_inUse;
    // Under m_lock:
    unsigned m_demandTaken = 0;
    int m_running = 0;
    int m_claimed = 0; // the steps of the groups running that count as measured
    int m_alive = 0;
    int m_shown = 0;
    bool m_saving = false;
    bool m_dirty = false;
    bool m_ended = false;
    std::vector<bool> m_first; // by preset, in m_steps.presets(): the batch's, as last taken
    bool m_anyFirst = false;
    QString m_failure;
    QElapsedTimer m_keptAt;
    std::vector<std::jthread> m_threads;
};

QString measuredTablePath(const QString& key)
{
    return QDir(platform::userDataFolder()).filePath(QStringLiteral("stream-tables/%1.table").arg(key));
}

QString partialTablePath(const QString& key)
{
    return QDir(platform::userDataFolder()).filePath(QStringLiteral("stream-tables/%1.partial").arg(key));
}

QByteArray keptTableText(const QString& key, const StreamTable& table)
{
    return sealedText(ffmpegLine(key) + table.lines()).toUtf8();
}

std::optional<StreamTable> keptTableFromText(const QString& key, const QString& text, QString* why)
{
    const KeptLines lines = keptLines(key, text);
    std::optional<StreamTable> table = lines.lines ? StreamTable::fromLines(*lines.lines) : std::nullopt;
    if (why)
        *why = lines.lines && !table ? QStringLiteral("it is cut short or changed") : lines.why;
    return table;
}

std::shared_ptr<const StreamTable> overDebianTable(const StreamTable& measured)
{
    auto table = std::make_shared<StreamTable>(measured);
    table->addWhatIsNotIn(debianStreamTable());
    return table;
}

MeasuredTables& MeasuredTables::instance()
{
    static MeasuredTables tables;
    return tables;
}

MeasuredTables::MeasuredTables()
{
    m_demandBeat.setInterval(kDemandBeatMs);
    connect(&m_demandBeat, &QTimer::timeout, this, &MeasuredTables::tellDemand);
}

MeasuredTables::~MeasuredTables()
{
    stopAll();
}

void MeasuredTables::useTableOf(const QString& ffmpeg)
{
    m_current = ffmpeg;
    m_currentKey.clear();
    const quint64 request = ++m_request;
    if (ffmpeg.isEmpty()) {
        useStreamTable(nullptr);
        emit tableInUseChanged(ffmpeg);
        return;
    }
    auto* watcher = new QFutureWatcher<Found>(this);
    connect(watcher, &QFutureWatcher<Found>::finished, this, [this, watcher, ffmpeg, request] {
        watcher->deleteLater();
        Found found = watcher->result();
        // Only the executable asked for last is put in use.
        if (request != m_request)
            return;
        m_builtIn.insert(ffmpeg, found.builtIn);
        if (!found.key.isEmpty())
            m_keys.insert(ffmpeg, found.key);
        m_currentKey = found.key;
        if (!found.key.isEmpty())
            m_notices.insert(found.key, found.notices);
        for (const QString& notice : std::as_const(found.notices))
            qWarning().noquote() << notice;
        // A measurement of another executable goes on beside (its
        // executable is in use again, say, once the FFmpeg Manager's first
        // row has been shown), unless this one is to be measured now: it
        // then stops, keeping its part, and its row stops telling of it.
        const bool measureThis = !found.table && !found.key.isEmpty() && m_measuring
            && (!m_measurement || m_measurement->key() != found.key);
        if (m_measurement && measureThis)
            stopMeasurement();
        if (found.table) {
            useStreamTable(overDebianTable(*found.table));
            emit tableInUseChanged(ffmpeg);
            return;
        }
        if (m_measurement && m_measurement->key() == found.key) {
            // Its measurement runs already (for a copy of it, or since it
            // was in use before): what it last put in use.
            useStreamTable(m_measurement->inUse());
            emit tableInUseChanged(ffmpeg);
            emit progressed(ffmpeg, false);
            return;
        }
        useStreamTable(nullptr);
        if (measureThis) {
            measure(ffmpeg, found.key, found.partial ? found.partial->done : QSet<QString>(),
                    found.partial ? found.partial->cells : StreamTable());
            return;
        }
        emit tableInUseChanged(ffmpeg);
    });
    watcher->setFuture(QtConcurrent::run([ffmpeg] { return findTable(ffmpeg); }));
}

void MeasuredTables::stopMeasurement()
{
    m_measurement->stop();
    const QString measured = m_measurement->ffmpeg();
    m_stopping.push_back(std::move(m_measurement));
    m_demandBeat.stop();
    emit progressed(measured, true);
}

void MeasuredTables::stopMeasuringOf(const QString& ffmpeg)
{
    if (m_measurement && m_measurement->ffmpeg() == ffmpeg)
        stopMeasurement();
}

void MeasuredTables::measure(const QString& ffmpeg, const QString& key, const QSet<QString>& done,
                             const StreamTable& cells)
{
    m_measurement = std::make_shared<Measurement>(ffmpeg, key, m_selection, done, cells, m_holdAfter);
    // What was measured before is in use at once.
    if (!done.isEmpty()) {
        m_measurement->setInUse(overDebianTable(m_measurement->cells()));
        useStreamTable(m_measurement->inUse());
    }
    emit tableInUseChanged(ffmpeg);
    const MeasureDemand demand = m_demand ? m_demand() : MeasureDemand{};
    m_measurement->setDemand(freeLanes(demand), demand.presets);
    m_measurement->start();
    m_demandBeat.start();
    emit progressed(ffmpeg, false);
}

void MeasuredTables::tellDemand()
{
    if (!m_measurement) {
        m_demandBeat.stop();
        return;
    }
    const MeasureDemand demand = m_demand ? m_demand() : MeasureDemand{};
    m_measurement->setDemand(freeLanes(demand), demand.presets);
}

void MeasuredTables::noteKept(const QString& key, const QString& notice)
{
    if (notice.isEmpty())
        return;
    QStringList& notices = m_notices[key];
    if (notices.contains(notice))
        return;
    notices << notice;
    qWarning().noquote() << notice;
}

void MeasuredTables::measurementMoved(quint64 serial, const std::shared_ptr<const StreamTable>& cells,
                                      const QString& notice)
{
    if (!m_measurement || m_measurement->serial() != serial)
        return;
    noteKept(m_measurement->key(), notice);
    if (cells)
        m_measurement->setInUse(cells);
    if (cells && m_measurement->key() == m_currentKey) {
        useStreamTable(cells);
        emit tableInUseChanged(m_current);
    }
    emit progressed(m_measurement->ffmpeg(), false);
}

void MeasuredTables::measurementEnded(quint64 serial, const std::shared_ptr<const StreamTable>& whole,
                                      const QString& saveFailure, const QString& notice)
{
    const auto stopping =
        std::find_if(m_stopping.begin(), m_stopping.end(),
                     [serial](const std::shared_ptr<Measurement>& m) { return m->serial() == serial; });
    if (stopping != m_stopping.end()) {
        noteKept((*stopping)->key(), notice);
        m_runs += (*stopping)->runs();
        m_steps += (*stopping)->stepsMeasured();
        m_stopping.erase(stopping);
        return;
    }
    if (!m_measurement || m_measurement->serial() != serial)
        return;
    const std::shared_ptr<Measurement> ended = std::move(m_measurement);
    ended->join();
    m_runs += ended->runs();
    m_steps += ended->stepsMeasured();
    m_demandBeat.stop();
    m_saveFailure = saveFailure;
    noteKept(ended->key(), notice);
    // The executable in use takes its whole table at once.
    if (whole && ended->key() == m_currentKey) {
        useStreamTable(whole);
        emit tableInUseChanged(m_current);
    }
    emit progressed(ended->ffmpeg(), true);
    // The rows of its copies end too.
    for (auto it = m_keys.constBegin(); it != m_keys.constEnd(); ++it)
        if (it.value() == ended->key() && it.key() != ended->ffmpeg())
            emit progressed(it.key(), true);
}

void MeasuredTables::setHoldAfterForTesting(int steps)
{
    m_holdAfter = steps;
    if (m_measurement)
        m_measurement->holdAfter(steps);
}

int MeasuredTables::measuringRuns() const
{
    return m_runs + (m_measurement ? m_measurement->runs() : 0);
}

int MeasuredTables::stepsMeasured() const
{
    return m_steps + (m_measurement ? m_measurement->stepsMeasured() : 0);
}

std::optional<int> MeasuredTables::percentDone(const QString& ffmpeg) const
{
    if (!m_measurement)
        return std::nullopt;
    if (m_measurement->ffmpeg() != ffmpeg && m_keys.value(ffmpeg) != m_measurement->key())
        return std::nullopt;
    return m_measurement->percent();
}

QString MeasuredTables::measuringText(const QString& ffmpeg) const
{
    const std::optional<int> percent = percentDone(ffmpeg);
    return percent ? QStringLiteral("Measuring.. %1 %").arg(*percent) : QString();
}

QString MeasuredTables::measuringTip(const QString& ffmpeg) const
{
    const std::optional<int> percent = percentDone(ffmpeg);
    return percent ? QStringLiteral("Measuring what this ffmpeg writes.. %1 %").arg(*percent) : QString();
}

QStringList MeasuredTables::tableNotices(const QString& ffmpeg) const
{
    const auto key = m_keys.constFind(ffmpeg);
    return key == m_keys.constEnd() ? QStringList() : m_notices.value(*key);
}

void MeasuredTables::stopAll()
{
    ++m_request;
    m_demandBeat.stop();
    std::vector<std::shared_ptr<Measurement>> ending = std::move(m_stopping);
    m_stopping.clear();
    if (m_measurement)
        ending.push_back(std::move(m_measurement));
    // Each keeps its part on its last thread out; the posts that tell of
    // it find no measurement.
    for (const std::shared_ptr<Measurement>& measurement : ending) {
        measurement->stop();
        measurement->join();
        m_runs += measurement->runs();
        m_steps += measurement->stepsMeasured();
        emit progressed(measurement->ffmpeg(), true);
    }
}

} // namespace kestrova
