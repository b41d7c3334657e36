#include "batch/output_reservations.h"

#include "batch/batch_list.h"
#include "batch/remembered_settings.h"
#include "batch/tool_settings.h"
#include "platform/checked_read.h"
#include "records/batch_item.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <map>
#include <set>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrova {

namespace {

std::set<QString>& reservations()
{
    static std::set<QString> paths;
    return paths;
}

// A plain file (not a link, not a folder) that holds nothing.
bool isEmptyFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink() && info.size() == 0;
}

// ---- Journal ----
// Lines: "R <device> <inode> <path>" (reserved), "W <path>" (a run writes
// it), "D <path>" (no longer a reservation); paths percent-encoded.

QString& journalPath()
{
    static QString path;
    return path;
}

// The journal kept open with an exclusive lock while this program owns
// it: a second instance running at the same time neither cleans up nor
// writes it. The system drops the lock when the program ends, however it
// ends.
int& journalLockFd()
{
    static int fd = -1;
    return fd;
}

QByteArray encodedPath(const QString& path)
{
    return QUrl::toPercentEncoding(path, "/");
}

struct FileIdentity {
    bool ok = false;
    quint64 device = 0;
    quint64 inode = 0;
    bool regular = false;
    qint64 size = 0;
};

FileIdentity identityOf(const QString& path)
{
    FileIdentity id;
    struct ::stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return id;
    id.ok = true;
    id.device = quint64(st.st_dev);
    id.inode = quint64(st.st_ino);
    id.regular = S_ISREG(st.st_mode);
    id.size = qint64(st.st_size);
    return id;
}

// Writes to the journal while it is a regular file (`flags`: O_APPEND or
// O_TRUNC).
void writeJournal(const QByteArray& bytes, int flags)
{
    const int fd = platform::openRegularFileDescriptor(journalPath(), O_WRONLY | flags, 0600);
    if (fd < 0)
        return;
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            break;
        done += n;
    }
    ::close(fd);
}

void appendToJournal(const QByteArray& line)
{
    if (journalPath().isEmpty())
        return;
    // A journal that cannot be written costs only the clean-up after a
    // crash; the reservation itself stands.
    writeJournal(line + '\n', O_APPEND);
}

void journalEnded(const QString& path)
{
    if (journalPath().isEmpty())
        return;
    if (reservations().empty()) {
        // Nothing left to clean up after: the journal starts afresh.
        writeJournal({}, O_TRUNC);
        return;
    }
    appendToJournal("D " + encodedPath(path));
}

void closeJournal(bool removeWhenDone)
{
    // With no reservation left it holds nothing a later start could clean
    // up after: it goes (while it is still locked, so no other program has
    // opened it meanwhile).
    if (removeWhenDone && !journalPath().isEmpty() && reservations().empty())
        QFile::remove(journalPath());
    journalPath().clear();
    if (journalLockFd() >= 0) {
        ::close(journalLockFd());
        journalLockFd() = -1;
    }
}

} // namespace

void noteOutputReservation(const QString& path)
{
    if (path.isEmpty())
        return;
    reservations().insert(path);
    if (!journalPath().isEmpty()) {
        const FileIdentity id = identityOf(path);
        appendToJournal("R " + QByteArray::number(id.device) + ' ' + QByteArray::number(id.inode) + ' '
                        + encodedPath(path));
    }
}

void keepOutputFile(const QString& path)
{
    if (reservations().erase(path) > 0)
        journalEnded(path);
}

bool releaseOutputReservation(const QString& path)
{
    auto& paths = reservations();
    const auto found = paths.find(path);
    if (found == paths.end())
        return false;
    paths.erase(found);
    const bool removed = isEmptyFile(path) && QFile::remove(path);
    journalEnded(path);
    return removed;
}

void noteOutputsBeingWritten(const BatchItem& item)
{
    for (const File& file : {item.outputFile, item.outputPreviewFile}) {
        if (file && reservations().count(file->path()) > 0)
            appendToJournal("W " + encodedPath(file->path()));
    }
}

ReservationCleanUp openReservationJournal(const QString& path)
{
    ReservationCleanUp cleanUp;
    closeJournal(false);
    // Only a regular file is the journal: a link to a device or a pipe in
    // its place is neither written nor waited on.
    const int fd = platform::openRegularFileDescriptor(path, O_RDWR | O_CREAT, 0600);
    if (fd < 0)
        return cleanUp;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return cleanUp;
    }
    journalLockFd() = fd;
    struct Entry {
        quint64 device = 0;
        quint64 inode = 0;
        bool writing = false;
    };
    std::map<QString, Entry> left;
    QFile journal;
    if (!platform::openRegularFileForReading(journal, path)) {
        // A journal is a few lines per queued item; a huge one is not ours.
        constexpr qint64 kMaxJournal = qint64{64} * 1024 * 1024;
        const QByteArray text = journal.read(kMaxJournal);
        journal.close();
        for (const QByteArray& line : text.split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 4 && parts[0] == "R") {
                bool deviceOk = false;
                bool inodeOk = false;
                Entry entry{parts[1].toULongLong(&deviceOk), parts[2].toULongLong(&inodeOk), false};
                if (deviceOk && inodeOk)
                    left[QUrl::fromPercentEncoding(parts[3])] = entry;
            } else if (parts.size() == 2 && parts[0] == "W") {
                const auto found = left.find(QUrl::fromPercentEncoding(parts[1]));
                if (found != left.end())
                    found->second.writing = true;
            } else if (parts.size() == 2 && parts[0] == "D") {
                left.erase(QUrl::fromPercentEncoding(parts[1]));
            }
        }
    }
    for (const auto& [file, entry] : left) {
        const FileIdentity id = identityOf(file);
        if (!id.ok || !id.regular || id.device != entry.device || id.inode != entry.inode)
            continue;
        if (id.size == 0) {
            if (QFile::remove(file))
                cleanUp.emptyReservations.append(file);
        } else if (entry.writing) {
            if (QFile::remove(file))
                cleanUp.partialOutputs.append(file);
        }
    }
    journalPath() = path;
    writeJournal({}, O_TRUNC);
    return cleanUp;
}

void closeReservationJournal()
{
    closeJournal(true);
}

QString reservationCleanUpMessage(const ReservationCleanUp& cleanUp)
{
    if (!cleanUp.any())
        return {};
    QStringList lines;
    const auto list = [&lines](const QStringList& files, const QString& heading) {
        if (files.isEmpty())
            return;
        lines << heading;
        constexpr int kShown = 10;
        for (int i = 0; i < files.size() && i < kShown; ++i)
            lines << QStringLiteral("  ") + QDir::toNativeSeparators(files[i]);
        if (files.size() > kShown)
            lines << QStringLiteral("  and %1 more").arg(files.size() - kShown);
    };
    list(cleanUp.partialOutputs,
         QStringLiteral("Unfinished output files of jobs that were running (%1):").arg(cleanUp.partialOutputs.size()));
    list(cleanUp.emptyReservations,
         QStringLiteral("Empty output files reserved for jobs that never ran (%1):")
             .arg(cleanUp.emptyReservations.size()));
    return lines.join(QLatin1Char('\n'));
}

void releaseOutputReservations(const BatchItem& item)
{
    for (const File& file : {item.outputFile, item.outputPreviewFile}) {
        if (file)
            releaseOutputReservation(file->path());
    }
}

void releaseAllOutputReservations()
{
    const std::set<QString> paths = reservations();
    for (const QString& path : paths)
        releaseOutputReservation(path);
}

void forgetOutputReservations()
{
    reservations().clear();
    // A fresh module state has no journal open either (what the journal
    // holds stays for the next start that opens it).
    closeJournal(false);
}

void takeOffQueue(BatchItem& item)
{
    item.status = StatusIdle;
    releaseOutputReservations(item);
    // A tool's job that never ran gives the item its own settings back.
    returnLentSettings(item);
}

void removeBatchItem(qint64 index)
{
    const BatchItemPtr item = BatchItems.takeAt(index);
    if (!item)
        return;
    releaseOutputReservations(*item);
    // New files no longer take the settings of an item that is gone.
    forgetRememberedSettingsOf(*item);
}

} // namespace kestrova
