#include "batch/output_reservations.h"

#include "batch/batch_list.h"
#include "batch/remembered_settings.h"
#include "batch/tool_settings.h"
#include "platform/checked_read.h"
#include "platform/command_text.h"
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

// An earlier file a run writes over, kept aside under a name of this
// program's own in the same folder until the run has ended: the device and
// inode are the earlier file's (a rename keeps them).
struct KeptAside {
    QString aside;
    quint64 device = 0;
    quint64 inode = 0;
};

std::map<QString, KeptAside>& keptAside()
{
    static std::map<QString, KeptAside> files;
    return files;
}

bool nothingHeld()
{
    return reservations().empty() && keptAside().empty();
}

// ---- Journal ----
// Lines: "R <device> <inode> <path>" (reserved), "W <path>" (a run writes
// it), "K <device> <inode> <path> <aside>" (the earlier file a run writes
// over is kept aside), "D <path>" (no longer a reservation, nor kept
// aside); paths percent-encoded.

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
// O_TRUNC); with `durable`, on the disk before it returns. True when all
// of it was written.
bool writeJournal(const QByteArray& bytes, int flags, bool durable = false)
{
    const int fd = platform::openRegularFileDescriptor(journalPath(), O_WRONLY | flags, 0600);
    if (fd < 0)
        return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            break;
        done += n;
    }
    bool ok = done == bytes.size();
    if (durable && ok)
        ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

bool appendToJournal(const QByteArray& line, bool durable = false)
{
    if (journalPath().isEmpty())
        return false;
    // A journal that cannot be written costs only the clean-up after a
    // crash; the reservation itself stands.
    return writeJournal(line + '\n', O_APPEND, durable);
}

void journalEnded(const QString& path)
{
    if (journalPath().isEmpty())
        return;
    if (nothingHeld()) {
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
    if (removeWhenDone && !journalPath().isEmpty() && nothingHeld())
        QFile::remove(journalPath());
    journalPath().clear();
    if (journalLockFd() >= 0) {
        ::close(journalLockFd());
        journalLockFd() = -1;
    }
}

bool sameFile(const FileIdentity& id, quint64 device, quint64 inode)
{
    return id.ok && id.regular && id.device == device && id.inode == inode;
}

// True when the item's run writes `path`: a line names it, and not as an
// input.
bool linesWrite(const BatchItem& item, const QString& path)
{
    bool written = false;
    for (const QString& line : item.plan.runs()) {
        const QStringList args = platform::splitCommandLine(line);
        for (qsizetype i = 0; i < args.size(); ++i) {
            if (args[i] != path)
                continue;
            if (i > 0 && args[i - 1] == QLatin1String("-i"))
                return false;
            written = true;
        }
    }
    return written;
}

// A free name beside `path` for its earlier file: ".<name>.kestrova-kept",
// numbered when that is taken. Empty when none is free.
QString asideName(const QString& path)
{
    const QFileInfo info(path);
    const QString base = info.dir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".kestrova-kept"));
    for (int n = 0; n <= 100; ++n) {
        QString name = n == 0 ? base : base + QLatin1Char('-') + QString::number(n);
        if (!identityOf(name).ok)
            return name;
    }
    return {};
}

// The run of `item` is about to write over the earlier file at `path`: it
// is moved aside (a rename in its own folder), so that the earlier file
// stays whole until the run's new one is.
void keepEarlierFileAside(const BatchItem& item, const QString& path)
{
    if (reservations().count(path) > 0 || keptAside().count(path) > 0)
        return;
    if (item.sourcePath && item.sourcePath->path() == path)
        return;
    const FileIdentity id = identityOf(path);
    if (!id.ok || !id.regular || !linesWrite(item, path))
        return;
    const QString aside = asideName(path);
    if (aside.isEmpty())
        return;
    // Written to the disk before the rename: a crash after it finds both
    // names. A journal that cannot be written costs only the clean-up
    // after a crash; the earlier file is kept aside all the same.
    appendToJournal("K " + QByteArray::number(id.device) + ' ' + QByteArray::number(id.inode) + ' ' + encodedPath(path)
                        + ' ' + encodedPath(aside),
                    true);
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0)
        return;
    keptAside()[path] = KeptAside{aside, id.device, id.inode};
}

// The earlier file of `path` comes back under its name, in place of what
// the run wrote there.
void putEarlierFileBack(const QString& path)
{
    const auto found = keptAside().find(path);
    if (found == keptAside().end())
        return;
    const KeptAside kept = found->second;
    keptAside().erase(found);
    if (sameFile(identityOf(kept.aside), kept.device, kept.inode))
        ::rename(QFile::encodeName(kept.aside).constData(), QFile::encodeName(path).constData());
    journalEnded(path);
}

// The run's new file at `path` is whole: the earlier one goes.
void dropEarlierFile(const QString& path)
{
    const auto found = keptAside().find(path);
    if (found == keptAside().end())
        return;
    const FileIdentity now = identityOf(path);
    if (!now.ok || !now.regular) {
        // Nothing of the run's stands under the name: nothing replaces
        // the earlier file.
        putEarlierFileBack(path);
        return;
    }
    const KeptAside kept = found->second;
    keptAside().erase(found);
    if (sameFile(identityOf(kept.aside), kept.device, kept.inode))
        QFile::remove(kept.aside);
    journalEnded(path);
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
    dropEarlierFile(path);
    if (reservations().erase(path) > 0)
        journalEnded(path);
}

bool releaseOutputReservation(const QString& path)
{
    putEarlierFileBack(path);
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
    if (item.outputFile)
        keepEarlierFileAside(item, item.outputFile->path());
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
    std::map<QString, KeptAside> leftAside;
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
            } else if (parts.size() == 5 && parts[0] == "K") {
                bool deviceOk = false;
                bool inodeOk = false;
                KeptAside kept{QUrl::fromPercentEncoding(parts[4]), parts[1].toULongLong(&deviceOk),
                               parts[2].toULongLong(&inodeOk)};
                if (deviceOk && inodeOk)
                    leftAside[QUrl::fromPercentEncoding(parts[3])] = kept;
            } else if (parts.size() == 2 && parts[0] == "D") {
                const QString file = QUrl::fromPercentEncoding(parts[1]);
                left.erase(file);
                leftAside.erase(file);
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
    // A run that was writing over an earlier file: the earlier file takes
    // its name again, in place of the run's unfinished one.
    for (const auto& [file, kept] : leftAside) {
        if (!sameFile(identityOf(kept.aside), kept.device, kept.inode))
            continue;
        const FileIdentity partial = identityOf(file);
        if (::rename(QFile::encodeName(kept.aside).constData(), QFile::encodeName(file).constData()) != 0) {
            cleanUp.notPutBack.append(kept.aside);
            continue;
        }
        if (partial.ok)
            cleanUp.partialOutputs.append(file);
        cleanUp.putBack.append(file);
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
    list(cleanUp.putBack,
         QStringLiteral("Earlier files that the running jobs were writing over, back in their place (%1):")
             .arg(cleanUp.putBack.size()));
    list(cleanUp.notPutBack,
         QStringLiteral("Earlier files that could not be put back in their place, kept under these names (%1):")
             .arg(cleanUp.notPutBack.size()));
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
    const std::map<QString, KeptAside> kept = keptAside();
    for (const auto& entry : kept)
        putEarlierFileBack(entry.first);
}

void forgetOutputReservations()
{
    reservations().clear();
    keptAside().clear();
    // A fresh module state has no journal open either (what the journal
    // holds stays for the next start that opens it).
    closeJournal(false);
}

void releaseUnstartedJob(BatchItem& item)
{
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
