#include "ffmpeg/measured_tables.h"

#include "batch/state_reset.h"
#include "ffmpeg/checksum.h"
#include "platform/checked_read.h"
#include "platform/checked_save.h"
#include "platform/user_folders.h"
#include "records/record_types.h"
#include "rules/stream_table_measure.h"

#include <QDir>
#include <QFutureWatcher>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

namespace kestrova {

namespace {

// The measurement of a table: every preset and encoder, on two threads
// (the batch's encodes run beside it), each run bounded.
StreamTable measureWhole(const QString& ffmpeg, const std::function<void(int percent)>& progress,
                         const std::atomic<bool>& stop)
{
    const QTemporaryDir work;
    if (!work.isValid())
        return {};
    StreamTableMeasure measure(ffmpeg, work.path());
    measure.stopWhen(&stop);
    measure.makeSources();
    return measure.measureAll(2, [&progress](int done, int total) {
        if (total > 0)
            progress(done * 100 / total);
    });
}

// A kept table is at most this large (Debian's text is about 300 KB).
constexpr qint64 kTableLimit = qint64(16) * 1024 * 1024;

struct Found {
    QString checksum;
    std::optional<StreamTable> table;
};

// Read beside the main thread: the executable's checksum (the whole file)
// and the table kept for it.
Found findTable(const QString& ffmpeg)
{
    Found found;
    const QString checksum = GetFileChecksum(QStringLiteral("SHA256"), makeFile(ffmpeg)).trimmed();
    if (checksum.isEmpty() || checksum == QLatin1String("Error"))
        return found;
    found.checksum = checksum;
    const platform::RegularFileRead read = platform::readRegularFile(measuredTablePath(checksum), kTableLimit);
    if (read.bytes)
        found.table = StreamTable::fromText(QString::fromUtf8(*read.bytes));
    return found;
}

const ModuleStateReset resetMeasuredTables([] {
    MeasuredTables& tables = MeasuredTables::instance();
    tables.stopAll();
    tables.setMeasureForTesting({});
    tables.setMeasuring(false);
    useStreamTable(nullptr);
});

} // namespace

QString measuredTablePath(const QString& checksum)
{
    return QDir(platform::userDataFolder()).filePath(QStringLiteral("stream-tables/%1.table").arg(checksum));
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

void MeasuredTables::setMeasureForTesting(Measure measure)
{
    m_measuring = bool(measure);
    m_measure = std::move(measure);
}

void MeasuredTables::useTableOf(const QString& ffmpeg)
{
    m_current = ffmpeg;
    const quint64 request = ++m_request;
    if (ffmpeg.isEmpty()) {
        useStreamTable(nullptr);
        emit tableInUseChanged(ffmpeg);
        return;
    }
    auto* watcher = new QFutureWatcher<Found>(this);
    connect(watcher, &QFutureWatcher<Found>::finished, this, [this, watcher, ffmpeg, request] {
        watcher->deleteLater();
        const Found found = watcher->result();
        // Only the executable asked for last is put in use.
        if (request != m_request)
            return;
        if (found.table) {
            useStreamTable(overDebianTable(*found.table));
            emit tableInUseChanged(ffmpeg);
            return;
        }
        useStreamTable(nullptr);
        emit tableInUseChanged(ffmpeg);
        if (m_measuring && !found.checksum.isEmpty())
            measure(ffmpeg, found.checksum);
    });
    watcher->setFuture(QtConcurrent::run([ffmpeg] { return findTable(ffmpeg); }));
}

void MeasuredTables::measure(const QString& ffmpeg, const QString& checksum)
{
    if (m_running.contains(ffmpeg))
        return;
    const Running running{std::make_shared<std::atomic<bool>>(false), std::make_shared<std::atomic<int>>(0)};
    m_running.insert(ffmpeg, running);
    emit progressed(ffmpeg, false);
    const Measure measure = m_measure ? m_measure : Measure(measureWhole);
    auto* watcher = new QFutureWatcher<std::optional<StreamTable>>(this);
    connect(watcher, &QFutureWatcher<std::optional<StreamTable>>::finished, this, [this, watcher, ffmpeg, checksum] {
        watcher->deleteLater();
        measured(ffmpeg, checksum, watcher->result());
    });
    watcher->setFuture(QtConcurrent::run([this, measure, ffmpeg, running]() -> std::optional<StreamTable> {
        int shown = 0;
        StreamTable table = measure(
            ffmpeg,
            [this, ffmpeg, running, &shown](int percent) {
                running.percent->store(std::clamp(percent, 0, 100));
                // The row repaints at each whole step of ten.
                if (percent / 10 != shown / 10)
                    QMetaObject::invokeMethod(this, [this, ffmpeg] { emit progressed(ffmpeg, false); });
                shown = percent;
            },
            *running.stop);
        if (running.stop->load() || table.copyCells().empty())
            return std::nullopt;
        return table;
    }));
}

void MeasuredTables::measured(const QString& ffmpeg, const QString& checksum, const std::optional<StreamTable>& table)
{
    m_running.remove(ffmpeg);
    if (table) {
        const QString path = measuredTablePath(checksum);
        std::optional<QString> failure;
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            failure = QStringLiteral("the folder could not be made");
        else
            failure = platform::saveFile(path, table->text().toUtf8());
        m_saveFailure = failure ? platform::saveFailureMessage(path, *failure) : QString();
        // The executable in use takes its table at once.
        if (ffmpeg == m_current) {
            useStreamTable(overDebianTable(*table));
            emit tableInUseChanged(ffmpeg);
        }
    }
    emit progressed(ffmpeg, true);
}

std::optional<int> MeasuredTables::percentDone(const QString& ffmpeg) const
{
    const auto found = m_running.constFind(ffmpeg);
    if (found == m_running.constEnd())
        return std::nullopt;
    return found->percent->load();
}

QString MeasuredTables::measuringText(const QString& ffmpeg) const
{
    const std::optional<int> percent = percentDone(ffmpeg);
    return percent ? QStringLiteral("Measuring what this ffmpeg writes.. %1 %").arg(*percent) : QString();
}

void MeasuredTables::stopAll()
{
    for (const Running& running : std::as_const(m_running))
        running.stop->store(true);
    ++m_request;
}

} // namespace kestrova
