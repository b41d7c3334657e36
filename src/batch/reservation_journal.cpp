#include "batch/reservation_journal.h"

#include "platform/checked_read.h"
#include "platform/file_copy.h"
#include "platform/native_names.h"
#include "platform/open_files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrova {

void ReservationCleanUp::add(const ReservationCleanUp& other)
{
    emptyReservations += other.emptyReservations;
    partialOutputs += other.partialOutputs;
    putBack += other.putBack;
    notPutBack += other.notPutBack;
    for (const auto& [source, output] : other.finishedRuns)
        finishedRuns[source] = output;
}

namespace journal {

namespace {

// A journal is a few lines per queued item; a huge one is not ours.
constexpr qint64 kMaxJournal = qint64{64} * 1024 * 1024;

// A path as its bytes, percent-encoded: a name that is not UTF-8 comes
// back as the same file, and a UTF-8 name is written as it always was.
QByteArray encoded(const QString& path)
{
    return platform::nativeName(path).toPercentEncoding("/");
}

QString decoded(const QByteArray& field)
{
    return platform::nameOfNative(QByteArray::fromPercentEncoding(field));
}

QByteArray number(quint64 value)
{
    return QByteArray::number(value);
}

bool readIdentity(const QByteArray& device, const QByteArray& inode, Identity& id)
{
    bool deviceOk = false;
    bool inodeOk = false;
    id.device = device.toULongLong(&deviceOk);
    id.inode = inode.toULongLong(&inodeOk);
    return deviceOk && inodeOk;
}

Identity identityOf(const struct ::stat& st)
{
    return Identity{quint64(st.st_dev), quint64(st.st_ino)};
}

bool sameNode(int fd, const QString& path)
{
    struct ::stat opened {};
    struct ::stat named {};
    return ::fstat(fd, &opened) == 0 && ::stat(platform::nativeName(path).constData(), &named) == 0
        && identityOf(opened) == identityOf(named);
}

// A file opened without following a link, only while it is the file `id`
// names; -1 otherwise.
int openTheFile(const QString& path, int flags, const Identity& id)
{
    const int fd =
        ::open(platform::nativeName(path).constData(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct ::stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || identityOf(st) != id) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace

FileState fileStateOf(const QString& path)
{
    FileState state;
    struct ::stat st {};
    if (::lstat(platform::nativeName(path).constData(), &st) != 0)
        return state;
    state.ok = true;
    state.regular = S_ISREG(st.st_mode);
    state.id = identityOf(st);
    state.size = qint64(st.st_size);
    return state;
}

bool isTheFile(const FileState& state, const Identity& id)
{
    return state.ok && state.regular && state.id == id;
}

std::set<QString> Entries::paths() const
{
    std::set<QString> all;
    for (const auto& entry : reserved)
        all.insert(entry.first);
    for (const auto& entry : kept)
        all.insert(entry.first);
    for (const auto& entry : pending)
        all.insert(entry.first);
    return all;
}

Entries parse(const QByteArray& text)
{
    Entries entries;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        const QByteArray kind = parts.value(0);
        if (kind == "N" && (parts.size() == 2 || (parts.size() == 3 && parts[2] == "copy"))) {
            entries.pending[decoded(parts[1])] = parts.size() == 3;
        } else if (kind == "R" && parts.size() == 4) {
            Entries::Reserved reserved;
            const QString file = decoded(parts[3]);
            entries.pending.erase(file);
            if (readIdentity(parts[1], parts[2], reserved.id))
                entries.reserved[file] = reserved;
        } else if (kind == "W" && parts.size() == 2) {
            const auto found = entries.reserved.find(decoded(parts[1]));
            if (found != entries.reserved.end())
                found->second.writing = true;
        } else if (kind == "K" && parts.size() == 5) {
            KeptEntry kept;
            kept.kept = decoded(parts[4]);
            if (readIdentity(parts[1], parts[2], kept.earlier))
                entries.kept[decoded(parts[3])] = kept;
        } else if (kind == "C" && parts.size() == 7) {
            KeptEntry kept;
            kept.kept = decoded(parts[4]);
            kept.copied = true;
            entries.pending.erase(kept.kept);
            if (readIdentity(parts[1], parts[2], kept.earlier) && readIdentity(parts[5], parts[6], kept.copy))
                entries.kept[decoded(parts[3])] = kept;
        } else if (kind == "V" && parts.size() == 2) {
            const auto found = entries.kept.find(decoded(parts[1]));
            if (found != entries.kept.end() && found->second.copied)
                found->second.whole = true;
        } else if (kind == "F" && parts.size() == 3) {
            entries.finished[decoded(parts[2])] = decoded(parts[1]);
        } else if (kind == "D" && parts.size() == 2) {
            const QString file = decoded(parts[1]);
            entries.reserved.erase(file);
            entries.kept.erase(file);
            entries.pending.erase(file);
        }
    }
    return entries;
}

QByteArray pendingLine(const QString& path, bool copy)
{
    return "N " + encoded(path) + (copy ? " copy" : "");
}

QByteArray reservedLine(const Identity& id, const QString& path)
{
    return "R " + number(id.device) + ' ' + number(id.inode) + ' ' + encoded(path);
}

QByteArray writingLine(const QString& path)
{
    return "W " + encoded(path);
}

QByteArray keptLine(const QString& path, const KeptEntry& kept)
{
    const QByteArray common =
        number(kept.earlier.device) + ' ' + number(kept.earlier.inode) + ' ' + encoded(path) + ' ' + encoded(kept.kept);
    if (!kept.copied)
        return "K " + common;
    return "C " + common + ' ' + number(kept.copy.device) + ' ' + number(kept.copy.inode);
}

QByteArray copyWholeLine(const QString& path)
{
    return "V " + encoded(path);
}

QByteArray endedLine(const QString& path)
{
    return "D " + encoded(path);
}

QByteArray finishedLine(const QString& path, const QString& source)
{
    return "F " + encoded(path) + ' ' + encoded(source);
}

std::optional<QString> copyBack(const QString& path, const KeptEntry& kept)
{
    const int to = openTheFile(path, O_WRONLY, kept.earlier);
    if (to < 0)
        return QStringLiteral("the file under its name is not the one the job wrote into");
    const int from = openTheFile(kept.kept, O_RDONLY, kept.copy);
    if (from < 0) {
        ::close(to);
        return QStringLiteral("its copy is gone");
    }
    std::optional<QString> failed = platform::copyFileContents(from, to);
    ::close(from);
    if (::close(to) != 0 && !failed)
        failed = qt_error_string(errno);
    return failed;
}

ReservationCleanUp cleanUpAfter(const Entries& entries)
{
    ReservationCleanUp cleanUp;
    for (const auto& [file, entry] : entries.reserved) {
        const FileState now = fileStateOf(file);
        if (!isTheFile(now, entry.id))
            continue;
        if (now.size == 0) {
            if (QFile::remove(file))
                cleanUp.emptyReservations.append(file);
        } else if (entry.writing) {
            if (QFile::remove(file))
                cleanUp.partialOutputs.append(file);
        }
    }
    // A file the program died making, before its identity was written: it
    // holds nothing yet where the program made it.
    for (const auto& [file, copy] : entries.pending) {
        const FileState now = fileStateOf(file);
        // A copy never begun is no one's business, as below.
        if (now.ok && now.regular && now.size == 0 && QFile::remove(file) && !copy)
            cleanUp.emptyReservations.append(file);
    }
    // A run that was writing over an earlier file: the earlier file takes
    // its name again, in place of the run's unfinished one.
    for (const auto& [file, kept] : entries.kept) {
        if (!kept.copied) {
            if (!isTheFile(fileStateOf(kept.kept), kept.earlier))
                continue;
            const FileState partial = fileStateOf(file);
            if (::rename(platform::nativeName(kept.kept).constData(), platform::nativeName(file).constData()) != 0) {
                cleanUp.notPutBack.append(kept.kept);
                continue;
            }
            if (partial.ok)
                cleanUp.partialOutputs.append(file);
            cleanUp.putBack.append(file);
            continue;
        }
        if (!isTheFile(fileStateOf(kept.kept), kept.copy))
            continue;
        // A copy cut short by the end: its run never began, and the
        // earlier file is as it was.
        if (!kept.whole) {
            QFile::remove(kept.kept);
            continue;
        }
        if (copyBack(file, kept)) {
            cleanUp.notPutBack.append(kept.kept);
            continue;
        }
        QFile::remove(kept.kept);
        cleanUp.partialOutputs.append(file);
        cleanUp.putBack.append(file);
    }
    // A finished output whose name a later run reserved again is that
    // run's now (removed above when it was left unfinished).
    for (const auto& [source, output] : entries.finished) {
        if (!entries.reserved.contains(output) && !entries.kept.contains(output))
            cleanUp.finishedRuns[source] = output;
    }
    return cleanUp;
}

QString slotPath(const QString& first, int slot)
{
    if (slot <= 1)
        return first;
    const QFileInfo info(first);
    return info.dir().filePath(info.completeBaseName() + QLatin1Char('-') + QString::number(slot) + QLatin1Char('.')
                               + info.suffix());
}

namespace {

// How long a lock left by a program that ended is waited for: what holds
// it lets it go at its exec or its end, within moments even on a busy
// machine.
constexpr int kOrphanedLockMs = 10000;

// Takes the lock of `fd` once what holds it lets it go, while every
// process that took it has ended.
bool takeOrphanedLock(int fd, const std::function<void()>& waiting)
{
    QElapsedTimer clock;
    clock.start();
    bool told = false;
    for (;;) {
        const std::optional<bool> ended = platform::lockTakersEnded(fd);
        // Let go since the lock was asked for: nothing is listed.
        if (!ended)
            return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (!*ended)
            return false;
        if (!told && waiting) {
            told = true;
            waiting();
        }
        if (clock.elapsed() >= kOrphanedLockMs)
            return false;
        ::usleep(10000);
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
    }
}

} // namespace

Locked lockJournal(const QString& path, bool create, const std::function<void()>& waiting)
{
    Locked locked;
    constexpr int kTries = 3;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        const int fd =
            platform::openRegularFileDescriptor(path, O_RDWR | (create ? O_CREAT : 0), 0600, &locked.refusal);
        if (fd < 0)
            return locked;
        const int error = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
        if (error != 0 && !(error == EWOULDBLOCK && takeOrphanedLock(fd, waiting))) {
            ::close(fd);
            locked.heldByAnother = error == EWOULDBLOCK;
            if (!locked.heldByAnother)
                locked.refusal = qt_error_string(error);
            return locked;
        }
        // The program that held it may have removed it as it ended: this
        // lock is then the removed file's.
        if (sameNode(fd, path)) {
            locked.refusal.clear();
            locked.fd = fd;
            return locked;
        }
        ::close(fd);
    }
    locked.refusal = QStringLiteral("the file was replaced while it was opened");
    return locked;
}

QByteArray readJournal(int fd)
{
    QByteArray text;
    char buffer[65536];
    off_t offset = 0;
    while (offset < kMaxJournal) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, n);
        offset += n;
    }
    return text;
}

OtherJournals readOtherJournals(const QString& first, const QString& own)
{
    OtherJournals others;
    for (int slot = 1; slot <= kSlots; ++slot) {
        const QString path = slotPath(first, slot);
        if (path == own || !fileStateOf(path).ok)
            continue;
        const int fd = platform::openRegularFileDescriptor(path, O_RDONLY, 0);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // Nobody holds it: its program died. What it left is put right,
            // and the journal goes (while it is locked, so no program
            // starting meanwhile takes it).
            if (sameNode(fd, path)) {
                others.cleanedUp.add(cleanUpAfter(parse(readJournal(fd))));
                QFile::remove(path);
            }
            ::close(fd);
            continue;
        }
        for (const QString& held : parse(readJournal(fd)).paths())
            others.held.insert(held);
        ::close(fd);
    }
    return others;
}

} // namespace journal
} // namespace kestrova
