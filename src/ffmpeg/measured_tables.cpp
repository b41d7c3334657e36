#include "ffmpeg/measured_tables.h"

#include "batch/state_reset.h"
#include "ffmpeg/checksum.h"
#include "platform/checked_read.h"
#include "platform/checked_save.h"
#include "platform/spawn_run.h"
#include "platform/user_folders.h"
#include "records/record_types.h"
#include "rules/stream_table_facts.h"
#include "rules/stream_table_measure.h"

#include <QCryptographicHash>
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

struct Partial {
    QSet<QString> done;
    StreamTable cells;
};

// The text of a part measured so far: the steps done, then their cells.
QByteArray partialText(const QStringList& done, const StreamTable& cells)
{
    QString text;
    for (const QString& id : done)
        text += kDoneMark + id + QLatin1Char('\n');
    return (text + cells.text()).toUtf8();
}

std::optional<Partial> partialFromText(const QString& text)
{
    Partial partial;
    QStringList cellLines;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(kDoneMark))
            partial.done.insert(line.mid(kDoneMark.size()));
        else
            cellLines << line;
    }
    if (partial.done.isEmpty())
        return std::nullopt;
    if (!cellLines.isEmpty()) {
        std::optional<StreamTable> cells = StreamTable::fromText(cellLines.join(QLatin1Char('\n')), false);
        if (!cells)
            return std::nullopt;
        partial.cells = std::move(*cells);
    }
    return partial;
}

std::optional<QString> saveKept(const QString& path, const QByteArray& bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return platform::saveFailureMessage(path, QStringLiteral("the folder could not be made"));
    if (const std::optional<QString> failure = platform::saveFile(path, bytes))
        return platform::saveFailureMessage(path, *failure);
    return std::nullopt;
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
    std::optional<QString> partial; // its text
};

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
    if (const platform::RegularFileRead read = platform::readRegularFile(measuredTablePath(found.key), kTableLimit);
        read.bytes)
        found.table = StreamTable::fromText(QString::fromUtf8(*read.bytes));
    if (!found.table)
        if (const platform::RegularFileRead read = platform::readRegularFile(partialTablePath(found.key), kTableLimit);
            read.bytes)
            found.partial = QString::fromUtf8(*read.bytes);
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
// it is given lanes (one at the lowest priority when it is given none); the
// main thread hears of it through posted calls.
class Measurement {
public:
    Measurement(QString ffmpeg, QString key, const TableSelection& selection, const std::optional<Partial>& partial,
                int holdAfter)
        : m_ffmpeg(std::move(ffmpeg)), m_key(std::move(key)), m_steps(selection), m_measure(m_ffmpeg, m_work.path()),
          m_holdAfter(holdAfter), m_serial(++lastSerial)
    {
        m_measure.stopWhen(&m_stop);
        if (partial)
            m_steps.resume(partial->done, partial->cells);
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

    // The cells measured so far (main thread, at the start).
    StreamTable cells()
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        return m_steps.table();
    }

    void start()
    {
        const int threads = m_threadCount;
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_alive = threads;
        }
        if (!m_work.isValid()) {
            m_alive = 0;
            post(std::nullopt, QStringLiteral("no work folder could be made"));
            return;
        }
        // A thread for each processor, and one at the lowest priority for
        // when the batch holds them all.
        m_threads.reserve(std::size_t(threads));
        for (int lane = 0; lane < threads; ++lane)
            m_threads.emplace_back([this, lane] { work(lane); });
    }

    void setDemand(int lanes, const QStringList& presets)
    {
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_lanes = std::clamp(lanes, 0, m_threadCount - 1);
            // A run going on a lane the batch has taken since its start
            // goes on at the lowest priority: the batch's jobs come first
            // from their start, not from that run's end.
            for (int lane = 0; lane < m_threadCount - 1; ++lane)
                m_laneTaken[std::size_t(lane)] = lane >= m_lanes;
            QSet<QString> first;
            for (const QString& preset : presets)
                first.insert(preset.toLower());
            // Told by preset, as the steps name them: a step's is looked up
            // in every pick.
            m_first.clear();
            m_anyFirst = false;
            for (const TablePreset& preset : m_steps.presets()) {
                m_first.push_back(first.contains(presetKey(preset.container, preset.extension)));
                m_anyFirst = m_anyFirst || m_first.back();
            }
        }
        m_wake.notify_all();
    }

    // Every thread ends, its run killed; the last keeps what was measured.
    void stop()
    {
        m_stop = true;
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
        // The last lane runs only while the batch holds every other, beside
        // it at the lowest priority.
        const bool low = lane == m_threadCount - 1;
        if (low)
            platform::lowerThisThreadsPriority();
        else
            StreamTableMeasure::lowerThisThreadsRunsWhen(&m_laneTaken[std::size_t(lane)]);
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            if (m_stop || m_ended)
                break;
            // A lane the batch holds, or a measurement held (the tests').
            const bool laneFree = low ? m_lanes == 0 : lane < m_lanes;
            if (!laneFree || (m_holdAfter > 0 && m_measured >= m_holdAfter)) {
                m_wake.wait(lock);
                continue;
            }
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
            m_steps.markRunning(*step);
            ++m_running;
            lock.unlock();
            TableStepResult result = m_steps.run(*step, m_measure);
            lock.lock();
            --m_running;
            if (m_stop) {
                m_steps.putBack(*step);
                break;
            }
            const TableStep& ran = m_steps.steps()[*step];
            const bool cellStep = !ran.clip();
            const bool first = ran.ofPreset() && firstPreset(ran);
            m_steps.finish(*step, std::move(result));
            if (cellStep) {
                ++m_measured;
                m_dirty = true;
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
            post(std::nullopt, m_failure);
        }
    }

    // Keeps the part measured so far (the lock held on entry and exit, let
    // go for the save) and puts its cells in use.
    void keepPartial(std::unique_lock<std::mutex>& lock)
    {
        m_saving = true;
        m_dirty = false;
        const QStringList done = m_steps.doneIds();
        auto cells = std::make_shared<const StreamTable>(m_steps.table());
        m_shown = m_percent.load();
        lock.unlock();
        const std::optional<QString> failure = saveKept(partialTablePath(m_key), partialText(done, *cells));
        post(cells);
        lock.lock();
        m_failure = failure.value_or(QString());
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
        std::optional<QString> failure;
        if (whole && !table->copyCells().empty()) {
            failure = saveKept(measuredTablePath(m_key), table->text().toUtf8());
            if (!failure)
                QFile::remove(partialTablePath(m_key));
        } else {
            failure = saveKept(partialTablePath(m_key), partialText(done, *table));
        }
        post(whole ? std::optional<std::shared_ptr<const StreamTable>>(table) : std::nullopt,
             failure.value_or(QString()));
        lock.lock();
    }

    // Tells the main thread that it moved on (and the cells measured so
    // far, when given); the row reads how far.
    void post(const std::shared_ptr<const StreamTable>& cells)
    {
        QMetaObject::invokeMethod(
            &MeasuredTables::instance(),
            [serial = m_serial, cells] { MeasuredTables::instance().measurementMoved(serial, cells); },
            Qt::QueuedConnection);
    }

    // Tells the main thread of the end: the whole table, or none (what was
    // measured is kept for the next start).
    void post(const std::optional<std::shared_ptr<const StreamTable>>& whole, const QString& failure)
    {
        QMetaObject::invokeMethod(
            &MeasuredTables::instance(),
            [serial = m_serial, whole, failure] {
                MeasuredTables::instance().measurementEnded(serial, whole.value_or(nullptr), failure);
            },
            Qt::QueuedConnection);
    }

    const QString m_ffmpeg;
    const QString m_key;
    QTemporaryDir m_work;
    TableMeasurement m_steps; // under m_lock
    StreamTableMeasure m_measure;
    const int m_holdAfter;
    const quint64 m_serial;
    // A thread for each processor, as many of them running steps as the
    // batch leaves lanes, and one more for when it leaves none.
    const int m_threadCount = std::max(1, QThread::idealThreadCount()) + 1;
    // By lane (the last, the lowest priority one, left out): whether the
    // batch holds it now.
    std::unique_ptr<std::atomic<bool>[]> m_laneTaken =
        std::make_unique<std::atomic<bool>[]>(std::size_t(m_threadCount));
    static inline std::atomic<quint64> lastSerial{0};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_percent{0};
    std::atomic<int> m_measured{0};
    std::mutex m_lock;
    std::condition_variable m_wake;
    // Under m_lock:
    int m_lanes = 1;
    int m_running = 0;
    int m_alive = 0;
    int m_shown = 0;
    bool m_saving = false;
    bool m_dirty = false;
    bool m_ended = false;
    std::vector<bool> m_first; // by preset, in m_steps.presets(): the batch's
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
        // A measurement of another executable stops; it keeps its part,
        // and its row stops telling of it.
        if (m_measurement && m_measurement->key() != found.key) {
            m_measurement->stop();
            const QString measured = m_measurement->ffmpeg();
            m_stopping.push_back(std::move(m_measurement));
            m_demandBeat.stop();
            emit progressed(measured, true);
        }
        if (found.table) {
            useStreamTable(overDebianTable(*found.table));
            emit tableInUseChanged(ffmpeg);
            return;
        }
        if (m_measurement) {
            // Its measurement runs already (a copy of it was in use).
            useStreamTable(overDebianTable(m_measurement->cells()));
            emit tableInUseChanged(ffmpeg);
            emit progressed(ffmpeg, false);
            return;
        }
        useStreamTable(nullptr);
        if (!found.key.isEmpty() && m_measuring) {
            measure(ffmpeg, found.key, std::move(found.partial));
            return;
        }
        emit tableInUseChanged(ffmpeg);
    });
    watcher->setFuture(QtConcurrent::run([ffmpeg] { return findTable(ffmpeg); }));
}

void MeasuredTables::measure(const QString& ffmpeg, const QString& key, std::optional<QString> partialText)
{
    std::optional<Partial> partial;
    if (partialText)
        partial = partialFromText(*partialText);
    m_measurement = std::make_shared<Measurement>(ffmpeg, key, m_selection, partial, m_holdAfter);
    // What was measured before is in use at once.
    if (partial)
        useStreamTable(overDebianTable(m_measurement->cells()));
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

void MeasuredTables::measurementMoved(quint64 serial, const std::shared_ptr<const StreamTable>& cells)
{
    if (!m_measurement || m_measurement->serial() != serial)
        return;
    if (cells && m_measurement->key() == m_currentKey) {
        useStreamTable(overDebianTable(*cells));
        emit tableInUseChanged(m_current);
    }
    emit progressed(m_measurement->ffmpeg(), false);
}

void MeasuredTables::measurementEnded(quint64 serial, const std::shared_ptr<const StreamTable>& whole,
                                      const QString& saveFailure)
{
    const auto stopping =
        std::find_if(m_stopping.begin(), m_stopping.end(),
                     [serial](const std::shared_ptr<Measurement>& m) { return m->serial() == serial; });
    if (stopping != m_stopping.end()) {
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
    // The executable in use takes its whole table at once.
    if (whole && ended->key() == m_currentKey) {
        useStreamTable(overDebianTable(*whole));
        emit tableInUseChanged(m_current);
    }
    emit progressed(ended->ffmpeg(), true);
    // The rows of its copies end too.
    for (auto it = m_keys.constBegin(); it != m_keys.constEnd(); ++it)
        if (it.value() == ended->key() && it.key() != ended->ffmpeg())
            emit progressed(it.key(), true);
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
    return percent ? QStringLiteral("Measuring what this ffmpeg writes.. %1 %").arg(*percent) : QString();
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
