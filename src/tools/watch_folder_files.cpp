#include "tools/watch_folder_files.h"

#include "platform/checked_read.h"
#include "platform/checked_save.h"
#include "platform/native_names.h"
#include "platform/user_folders.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>

namespace kestrova {

namespace {

const QByteArray Separator = QByteArrayLiteral("+++");
const QByteArray LineEnd = QByteArrayLiteral("\r\n");

// The fields of a text split at every "+++", found from left to right, each
// with its bytes kept: the writer writes every field as its bytes.
std::vector<QString> fields(const QByteArray& text)
{
    std::vector<QString> found;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(Separator, from);
        if (at < 0) {
            found.push_back(platform::nameOfNative(text.mid(from)));
            return found;
        }
        found.push_back(platform::nameOfNative(text.mid(from, at - from)));
        from = at + Separator.size();
    }
}

} // namespace

bool breaksWatchFolderPath(const QString& path)
{
    return path.contains(QLatin1String("+++")) || path.contains(QLatin1Char('\r')) || path.contains(QLatin1Char('\n'));
}

bool breaksWatchField(const QString& text)
{
    // A "+" at the end would run into the separator after the field: "C++"
    // then "+++" reads back as "C" and a field beginning with "++".
    return breaksWatchFolderPath(text) || text.endsWith(QLatin1Char('+'));
}

namespace {

bool isNotDone(PendingJob job)
{
    return job == PendingJob::Open || job == PendingJob::Refused || job == PendingJob::FailedOutside;
}

// The size field: the size, then what a later run needs to know the file
// again ("12345 t=1700000000000000000 j=encoded").
QByteArray sizeField(const PendingFile& row)
{
    QByteArray field = platform::nativeName(row.size);
    static const QRegularExpression number(QStringLiteral("^-?[0-9]+$"));
    if (!number.match(row.size).hasMatch())
        return field;
    if (row.modified)
        field += " t=" + QByteArray::number(*row.modified);
    if (!isNotDone(row.job) && row.status == QLatin1String(PendingSent)) {
        if (row.job == PendingJob::Encoded)
            field += " j=encoded";
        else if (row.job == PendingJob::Ended)
            field += " j=ended";
    }
    return field;
}

// Reads the size field back into the row; a field of another form is the
// size as it stands.
void readSizeField(const QString& field, PendingFile& row)
{
    static const QRegularExpression form(QStringLiteral("^(-?[0-9]+)( t=(-?[0-9]{1,19}))?( j=(encoded|ended))?( "
                                                        "o=([0-9]{1,19}),(-?[0-9]{1,19}),([A-Za-z0-9%._~-]+))?$"));
    const QRegularExpressionMatch match = form.match(field);
    if (!match.hasMatch()
        || (match.capturedLength(2) == 0 && match.capturedLength(4) == 0 && match.capturedLength(6) == 0)) {
        row.size = field;
        return;
    }
    row.size = match.captured(1);
    bool ok = false;
    const qint64 modified = match.captured(3).toLongLong(&ok);
    if (ok)
        row.modified = modified;
    if (match.captured(5) == QLatin1String("encoded"))
        row.job = PendingJob::Encoded;
    else if (match.captured(5) == QLatin1String("ended"))
        row.job = PendingJob::Ended;
}

} // namespace

QByteArray pendingFilesText(const std::vector<PendingFile>& rows)
{
    QByteArray text;
    for (const PendingFile& row : rows) {
        const QByteArray status = isNotDone(row.job) ? QByteArray(PendingUploaded) : platform::nativeName(row.status);
        text += status + Separator + platform::nativeName(row.path) + Separator + sizeField(row) + Separator + '\r';
    }
    return text + LineEnd;
}

std::vector<PendingFile> readPendingFilesText(const QByteArray& text)
{
    const std::vector<QString> f = fields(text);
    std::vector<PendingFile> rows;
    for (size_t k = 0; k + 3 <= f.size(); k += 3) {
        PendingFile row;
        // A status after the first begins with the row end of the one before.
        row.status = f[k].startsWith(QLatin1Char('\r')) ? f[k].mid(1) : f[k];
        row.path = f[k + 1];
        readSizeField(f[k + 2], row);
        row.restored = true;
        rows.push_back(std::move(row));
    }
    return rows;
}

QByteArray watchFoldersText(const std::vector<StoredWatchFolder>& folders)
{
    QByteArray text;
    for (const StoredWatchFolder& folder : folders) {
        // A folder path ending in "+" is written with a "/" after it: the
        // same folder to any reader, and no "+" next to the separator.
        const QByteArray path = platform::nativeName(folder.path);
        text += (path.endsWith('+') ? path + '/' : path) + Separator + platform::nativeName(folder.preset) + Separator;
    }
    return text + LineEnd;
}

std::vector<StoredWatchFolder> readWatchFoldersText(const QByteArray& text)
{
    const std::vector<QString> f = fields(text);
    std::vector<StoredWatchFolder> folders;
    for (size_t k = 0; k + 2 <= f.size(); k += 2) {
        QString path = f[k];
        if (path.endsWith(QLatin1String("+/")))
            path.chop(1);
        folders.push_back({path, f[k + 1]});
    }
    return folders;
}

QByteArray knownFilesText(const KnownWatchFiles& known)
{
    QByteArray text;
    for (const auto& [folder, files] : known) {
        if (folder.contains(QLatin1Char('\n')))
            continue;
        // The names as their bytes: one that is not UTF-8 reads back as
        // the same file.
        text += "D " + platform::nativeName(folder) + '\n';
        QStringList sorted(files.begin(), files.end());
        sorted.sort();
        for (const QString& file : sorted) {
            if (!file.contains(QLatin1Char('\n')))
                text += "F " + platform::nativeName(file) + '\n';
        }
    }
    return text;
}

KnownWatchFiles readKnownFilesText(const QByteArray& text)
{
    KnownWatchFiles known;
    QSet<QString>* files = nullptr;
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith("D "))
            files = &known[platform::nameOfNative(line.mid(2))];
        else if (line.startsWith("F ") && files)
            files->insert(platform::nameOfNative(line.mid(2)));
    }
    return known;
}

QString watchFilePath(const char* fileName)
{
    return platform::userDataFolder() + QLatin1Char('/') + QLatin1String(fileName);
}

bool writeWatchFile(const QString& path, const QByteArray& bytes, QString* error)
{
    const std::optional<QString> reason = platform::saveFile(path, bytes);
    if (!reason)
        return true;
    if (error)
        *error = *reason;
    return false;
}

std::optional<QByteArray> readWatchFile(const QString& path, QString* error)
{
    if (error)
        error->clear();
    // A regular file only (a pipe in its place would hold the window).
    platform::RegularFileRead read = platform::readRegularFile(path, std::numeric_limits<qint64>::max() - 1);
    if (!read.bytes && error)
        *error = read.error;
    return std::move(read.bytes);
}

namespace {

// The writes handed over and not made yet, shared with the writer's thread.
// Made once and never destroyed: the thread may still wait on it as the
// program's statics go.
struct WatchFileWrites {
    struct Write {
        QByteArray bytes;
        QPointer<QObject> context;
        std::function<void(const std::optional<QString>&)> told;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<QString> order; // each path once, as it was first handed over
    QHash<QString, Write> waiting;
    bool writing = false;
    bool threadRuns = false;
};

WatchFileWrites& watchFileWrites()
{
    static auto* writes = new WatchFileWrites;
    return *writes;
}

void writeHandedOver()
{
    WatchFileWrites& writes = watchFileWrites();
    std::unique_lock lock(writes.mutex);
    for (;;) {
        writes.changed.wait(lock, [&writes] { return !writes.order.empty(); });
        const QString path = writes.order.front();
        writes.order.pop_front();
        WatchFileWrites::Write write = writes.waiting.take(path);
        writes.writing = true;
        lock.unlock();
        QString error;
        const bool written = writeWatchFile(path, write.bytes, &error);
        if (write.told && QCoreApplication::instance()) {
            const std::optional<QString> failure = written ? std::nullopt : std::optional<QString>(error);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [context = write.context, told = std::move(write.told), failure] {
                    if (context)
                        told(failure);
                },
                Qt::QueuedConnection);
        }
        lock.lock();
        writes.writing = false;
        writes.changed.notify_all();
    }
}

} // namespace

void writeWatchFileBeside(const QString& path, QByteArray bytes, QObject* context,
                          std::function<void(const std::optional<QString>& error)> told)
{
    WatchFileWrites& writes = watchFileWrites();
    const std::lock_guard lock(writes.mutex);
    if (!writes.waiting.contains(path))
        writes.order.push_back(path);
    writes.waiting.insert(path, {std::move(bytes), context, std::move(told)});
    if (!std::exchange(writes.threadRuns, true))
        std::thread(writeHandedOver).detach();
    writes.changed.notify_all();
}

bool waitForWatchFileWrites(int ms)
{
    WatchFileWrites& writes = watchFileWrites();
    std::unique_lock lock(writes.mutex);
    return writes.changed.wait_for(lock, std::chrono::milliseconds(ms),
                                   [&writes] { return writes.order.empty() && !writes.writing; });
}

} // namespace kestrova
