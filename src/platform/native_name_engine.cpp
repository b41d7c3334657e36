// Qt's own file engine turns a name into bytes with its lossy UTF-8 and
// lists only the names that are UTF-8. This engine takes over for the names
// that hold raw bytes (see native_names.h): it opens them by their bytes and
// hands the open file to Qt's engine, so reading, writing and seeking are
// Qt's own; what needs the name (its flags, times, renames, folders, listing)
// is done here on the bytes.

#include "platform/native_name_engine.h"

#include "platform/native_names.h"

#include <QDateTime>
#include <QDir>
#include <QtGlobal>

// Qt's file engine classes are private API: their members change between
// minor versions without notice (Qt 6.8 changed the iterator's constructor
// and the handler's create to return a unique_ptr). This file is written
// against Qt 6.4's headers, Debian 12's.
#if QT_VERSION < QT_VERSION_CHECK(6, 4, 0) || QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
#error                                                                                                                 \
    "platform/native_name_engine.cpp is written for the private file engine API of Qt 6.4 (qabstractfileengine_p.h, qfsfileengine_p.h); check every override here against this Qt's headers, then widen this version check."
#endif

#include <QtCore/private/qabstractfileengine_p.h>
#include <QtCore/private/qfsfileengine_p.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>

namespace kestrova::platform {

namespace {

// Takes the errno value as an argument rather than reading errno itself, so the caller must pick
// it up before another call can change it. The text is in the locale's own encoding, hence
// fromLocal8Bit.
QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// With `follow` a link is answered for by its target, without it by the link itself. Empty on any
// failure, not just a missing file: a folder on the way that may not be searched looks the same to
// the callers.
std::optional<struct ::stat> statOf(const QByteArray& path, bool follow)
{
    struct ::stat st {};
    if ((follow ? ::stat(path.constData(), &st) : ::lstat(path.constData(), &st)) != 0)
        return std::nullopt;
    return st;
}

// The mode bits of the permissions (Qt's engine flags carry the same values).
struct PermissionBit {
    mode_t bit;
    QFile::Permission permission;
};
// modeOf() reads this table from permission to mode bit, fileFlags() from mode bit to permission.
// Bits outside these nine, such as set-user-ID, have no row and are passed on in neither
// direction.
constexpr PermissionBit PermissionBits[] = {
    {S_IRUSR, QFile::ReadOwner}, {S_IWUSR, QFile::WriteOwner}, {S_IXUSR, QFile::ExeOwner},
    {S_IRGRP, QFile::ReadGroup}, {S_IWGRP, QFile::WriteGroup}, {S_IXGRP, QFile::ExeGroup},
    {S_IROTH, QFile::ReadOther}, {S_IWOTH, QFile::WriteOther}, {S_IXOTH, QFile::ExeOther},
};

// Turns Qt's permissions into a mode for open, mkdir and chmod. ReadOwner, WriteOwner, ReadGroup
// and ReadOther give 0644; ReadUser alone first becomes ReadOwner and gives 0400.
mode_t modeOf(QFile::Permissions permissions)
{
    // The user's own permissions are the owner's, as Qt sets them.
    if (permissions & QFile::ReadUser)
        permissions |= QFile::ReadOwner;
    if (permissions & QFile::WriteUser)
        permissions |= QFile::WriteOwner;
    if (permissions & QFile::ExeUser)
        permissions |= QFile::ExeOwner;
    mode_t mode = 0;
    for (const PermissionBit& row : PermissionBits) {
        if (permissions & row.permission)
            mode |= row.bit;
    }
    return mode;
}

// Anything finer than a millisecond is cut off: 12 s and 345678901 ns give 12345 ms. The
// nanoseconds count forward even before 1970, so -1 s and 500000000 ns give -500 ms.
QDateTime timeOf(const struct timespec& at)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(at.tv_sec) * 1000 + at.tv_nsec / 1000000, Qt::UTC);
}

// Works on the text alone: "/a/b" gives "/a", "/a" gives "/" and "a" gives ".". A slash at the end
// counts as a separator ("/a/b/" gives "/a/b"), so callers that need the real parent clean the
// path first.
QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral(".");
    if (slash == 0)
        return QStringLiteral("/");
    return path.left(slash);
}

// A relative name is taken from the current folder at the time of the call, and "." and ".." are
// resolved in the text without looking at links: "../x" in "/a/b" gives "/a/x".
QString absoluteOf(const QString& path)
{
    if (path.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(path);
    return QDir::cleanPath(QDir::currentPath() + QLatin1Char('/') + path);
}

// QFile::rename looks for a file under the new name itself (by Qt's lossy
// bytes, so it misses one of raw bytes), and when the engine refuses, it
// copies the file over the new name and removes it. The name refused for
// being taken is kept here for the moment between the two, so that the
// copy cannot write over it.
thread_local QString refusedAsTaken;

// Lists one folder by its bytes through folderEntries(), whose names keep their raw bytes as
// escapes. The filters are only handed to the base class; next() steps over the entries as they
// come, without applying them.
class NativeNameIterator : public QAbstractFileEngineIterator {
public:
    NativeNameIterator(QDir::Filters filters, const QStringList& nameFilters)
        : QAbstractFileEngineIterator(filters, nameFilters)
    {}

    QString next() override
    {
        if (!hasNext())
            return QString();
        // The step comes first, since currentFilePath() builds its path from currentFileName(),
        // which reads the entry at m_at.
        ++m_at;
        return currentFilePath();
    }

    bool hasNext() const override
    {
        // The folder is read on the first question, not in the constructor: the constructor is
        // given no path, and Qt sets the one path() returns only afterwards. The members are
        // mutable because this const method fills them.
        if (!m_listed) {
            m_listed = true;
            for (const FolderEntry& entry : folderEntries(path()))
                m_names.push_back(entry.name);
        }
        // m_at is the entry last handed out, -1 before the first. With two names it goes from -1
        // to 0 to 1, and then 2 < 2 ends the listing. A folder that can't be read has no names and
        // ends at once.
        return m_at + 1 < qsizetype(m_names.size());
    }

    QString currentFileName() const override
    {
        return m_at >= 0 && m_at < qsizetype(m_names.size()) ? m_names[size_t(m_at)] : QString();
    }

private:
    mutable bool m_listed = false;
    mutable std::vector<QString> m_names;
    qsizetype m_at = -1;
};

// One file or folder, by its name. The base class is built without a name, so whatever works by
// name has to be overridden here; methods that also work on an open file ask handle() first and
// leave it to Qt's engine when it is 0 or more.
class NativeNameEngine : public QFSFileEngine {
public:
    explicit NativeNameEngine(const QString& name) : m_name(name), m_native(nativeName(name)) {}

    void setFileName(const QString& name) override
    {
        // An open handle still belongs to the file of the old name; left open, size() and the
        // other methods that prefer the handle would go on answering for that file.
        if (handle() >= 0)
            close();
        m_name = name;
        m_native = nativeName(name);
    }

    bool open(QIODevice::OpenMode mode, std::optional<QFile::Permissions> permissions) override
    {
        // Qt's rule: writing alone, not appending nor new only, starts the
        // file empty.
        if ((mode & QIODevice::WriteOnly) && !(mode & (QIODevice::ReadOnly | QIODevice::Append | QIODevice::NewOnly)))
            mode |= QIODevice::Truncate;
        // Only an open for writing uses up the refusal, so QFile opening the source for reading in
        // between leaves it in place. It is cleared whether or not the name matches: it guards one
        // open on this thread, and a later deliberate overwrite goes through.
        if (!refusedAsTaken.isEmpty() && (mode & QIODevice::WriteOnly)) {
            const bool taken = refusedAsTaken == m_name;
            refusedAsTaken.clear();
            if (taken) {
                setError(QFile::OpenError, systemError(EEXIST));
                return false;
            }
        }
        int flags = O_CLOEXEC;
        // ReadWrite is the ReadOnly and WriteOnly bits together, so both have to be compared; a
        // plain test for either bit would match a mode of just one.
        if ((mode & QIODevice::ReadWrite) == QIODevice::ReadWrite)
            flags |= O_RDWR;
        else if (mode & QIODevice::WriteOnly)
            flags |= O_WRONLY;
        else
            flags |= O_RDONLY;
        if ((mode & QIODevice::WriteOnly) && !(mode & QIODevice::ExistingOnly))
            flags |= O_CREAT;
        if (mode & QIODevice::Truncate)
            flags |= O_TRUNC;
        if (mode & QIODevice::Append)
            flags |= O_APPEND;
        // O_EXCL has a defined meaning only along with O_CREAT. Together they make the kernel
        // refuse a name that is already there, in one step.
        if (mode & QIODevice::NewOnly)
            flags |= O_EXCL | O_CREAT;
        // Used only when the open creates the file, and the process's umask is taken off it: 0666
        // under a umask of 022 makes a file of 0644.
        const mode_t made = permissions ? modeOf(*permissions) : mode_t(0666);
        int fd = -1;
        // A signal may interrupt an open that waits, on a pipe for example; that is no failure of
        // the file, so it is tried again.
        do {
            fd = ::open(m_native.constData(), flags, made);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            setError(errno == EMFILE ? QFile::ResourceError : QFile::OpenError, systemError(errno));
            return false;
        }
        // The kernel lets a folder be opened for reading, so it has to be turned away here. An
        // open for writing has already failed above with the system's own error.
        if (const std::optional<struct ::stat> st = statOf(m_native, true); st && S_ISDIR(st->st_mode)) {
            ::close(fd);
            setError(QFile::OpenError, QStringLiteral("file to open is a directory"));
            return false;
        }
        // O_TRUNC has emptied the file already, so Truncate is not passed on. With AutoCloseHandle
        // Qt's engine owns the descriptor from here and closes it in close().
        if (!QFSFileEngine::open(mode & ~QIODevice::Truncate, fd, QFile::AutoCloseHandle)) {
            ::close(fd);
            return false;
        }
        return true;
    }

    qint64 size() const override
    {
        if (handle() >= 0)
            return QFSFileEngine::size();
        // Not open: the size is that of a link's target, and 0 when there is nothing to look at,
        // the same as for an empty file.
        const std::optional<struct ::stat> st = statOf(m_native, true);
        return st ? qint64(st->st_size) : 0;
    }

    bool isSequential() const override
    {
        if (handle() >= 0)
            return QFSFileEngine::isSequential();
        const std::optional<struct ::stat> st = statOf(m_native, true);
        // A pipe or a socket is read in order and has no size to seek in. A name that isn't there
        // counts as not sequential.
        return st && !S_ISREG(st->st_mode) && !S_ISDIR(st->st_mode);
    }

    // Removes a link itself, never the file it points to.
    bool remove() override { return done(::unlink(m_native.constData()) == 0, QFile::RemoveError); }

    bool copy(const QString&) override
    {
        // QFile copies by reading and writing when the engine does not.
        setError(QFile::CopyError, QStringLiteral("Not supported"));
        return false;
    }

    bool rename(const QString& newName) override
    {
        const QByteArray target = nativeName(newName);
        // Never over another file, as Qt's own rename.
        if (statOf(target, false)) {
            refusedAsTaken = newName;
            setError(QFile::RenameError, systemError(EEXIST));
            return false;
        }
        return done(::rename(m_native.constData(), target.constData()) == 0, QFile::RenameError);
    }

    bool renameOverwrite(const QString& newName) override
    {
        // rename(2) itself replaces an existing target in one step. The temporary bytes of the new
        // name live until the whole expression ends, so the pointer holds during the call.
        return done(::rename(m_native.constData(), nativeName(newName).constData()) == 0, QFile::RenameError);
    }

    bool link(const QString& newName) override
    {
        return done(::symlink(m_native.constData(), nativeName(newName).constData()) == 0, QFile::RenameError);
    }

    bool mkdir(const QString& dirName, bool createParents, std::optional<QFile::Permissions> permissions) const override
    {
        const mode_t mode = permissions ? modeOf(*permissions) : mode_t(0777);
        const QByteArray path = nativeName(QDir::cleanPath(dirName));
        if (!createParents)
            return ::mkdir(path.constData(), mode) == 0;
        // Makes each folder from the top down: "/a/b/c" is tried as "/a", "/a/b" and then whole,
        // when no slash is left. The search starts at 1 to skip the root's own slash, which would
        // give an empty part.
        for (qsizetype slash = path.indexOf('/', 1);; slash = path.indexOf('/', slash + 1)) {
            const QByteArray part = slash < 0 ? path : path.left(slash);
            if (::mkdir(part.constData(), mode) != 0 && errno != EEXIST)
                return false;
            // EEXIST says only that the name is taken, and a file may hold it. A folder already
            // there is a success in this branch, also as the last part, while the plain mkdir
            // above fails on it.
            const std::optional<struct ::stat> st = statOf(part, true);
            if (!st || !S_ISDIR(st->st_mode))
                return false;
            if (slash < 0)
                return true;
        }
    }

    bool rmdir(const QString& dirName, bool recurseParents) const override
    {
        QString path = QDir::cleanPath(dirName);
        if (::rmdir(nativeName(path).constData()) != 0)
            return false;
        // Only the folder asked for decides the result. Its parents go as long as they are empty:
        // after "/a/b/c" come "/a/b" and "/a", and the first that can't be removed ends the loop
        // without an error.
        while (recurseParents) {
            path = parentOf(path);
            if (path == QLatin1String("/") || path == QLatin1String(".") || ::rmdir(nativeName(path).constData()) != 0)
                break;
        }
        return true;
    }

    bool setSize(qint64 size) override
    {
        if (handle() >= 0)
            return QFSFileEngine::setSize(size);
        return done(::truncate(m_native.constData(), off_t(size)) == 0, QFile::ResizeError);
    }

    bool caseSensitive() const override { return true; }

    bool isRelativePath() const override { return !m_name.startsWith(QLatin1Char('/')); }

    FileFlags fileFlags(FileFlags type) const override
    {
        FileFlags flags;
        // The link itself is looked at first, then its target. A link to nothing therefore gives
        // LinkType without ExistsFlag, and a name that isn't there gives no flags at all.
        const std::optional<struct ::stat> own = statOf(m_native, false);
        if (!own)
            return flags;
        std::optional<struct ::stat> st = own;
        if (S_ISLNK(own->st_mode)) {
            flags |= LinkType;
            st = statOf(m_native, true);
        }
        if (st) {
            flags |= ExistsFlag;
            if (S_ISDIR(st->st_mode))
                flags |= DirectoryType;
            else if (S_ISREG(st->st_mode))
                flags |= FileType;
            const mode_t mode = st->st_mode;
            for (const PermissionBit& row : PermissionBits) {
                if (mode & row.bit)
                    flags |= FileFlag(int(row.permission));
            }
            // The user's own permissions are asked of the kernel, since the mode bits don't say
            // which of them apply to this process. That takes three more calls, so it is done only
            // when one of these flags is wanted.
            if (type & (ReadUserPerm | WriteUserPerm | ExeUserPerm)) {
                if (::access(m_native.constData(), R_OK) == 0)
                    flags |= ReadUserPerm;
                if (::access(m_native.constData(), W_OK) == 0)
                    flags |= WriteUserPerm;
                if (::access(m_native.constData(), X_OK) == 0)
                    flags |= ExeUserPerm;
            }
        }
        flags |= LocalDiskFlag;
        if (QDir::cleanPath(m_name) == QLatin1String("/"))
            flags |= RootFlag;
        if (fileName(BaseName).startsWith(QLatin1Char('.')))
            flags |= HiddenFlag;
        // Permissions are returned only as far as `type` asks for them; the kind of file and the
        // other general flags are returned whether asked for or not.
        return flags & (type | TypesMask | ExistsFlag | LocalDiskFlag | HiddenFlag | RootFlag);
    }

    bool setPermissions(uint permissions) override
    {
        // modeOf() can only give the nine permission bits, and chmod sets the mode to just those.
        // It acts on a link's target.
        return done(::chmod(m_native.constData(), modeOf(QFile::Permissions(int(permissions)))) == 0,
                    QFile::PermissionsError);
    }

    QByteArray id() const override
    {
        const std::optional<struct ::stat> st = statOf(m_native, true);
        if (!st)
            return QByteArray();
        // Device and inode together name a file whatever path leads to it, so hard links and
        // symbolic links to one file share an id. Device 2049 and inode 77 give "801:77", the
        // first in hexadecimal.
        return QByteArray::number(quint64(st->st_dev), 16) + ':' + QByteArray::number(quint64(st->st_ino));
    }

    QString fileName(FileName kind) const override
    {
        // The first four kinds work on the text of the name and need no file. The canonical ones
        // and the link target ask the system, and give an empty string when it can't answer.
        switch (kind) {
        case BaseName:
            return m_name.section(QLatin1Char('/'), -1);
        case PathName:
            return parentOf(m_name);
        case AbsoluteName:
            return absoluteOf(m_name);
        case AbsolutePathName:
            return parentOf(absoluteOf(m_name));
        case CanonicalName:
        case CanonicalPathName: {
            // Given a null buffer, realpath allocates the result, which is freed below once
            // nameOfNative() has turned it into a QString. It fails if any part of the path is
            // missing.
            char* real = ::realpath(m_native.constData(), nullptr);
            if (!real)
                return QString();
            const QString canonical = nameOfNative(QByteArrayView(real, qsizetype(std::strlen(real))));
            ::free(real);
            return kind == CanonicalName ? canonical : parentOf(canonical);
        }
        case AbsoluteLinkTarget: {
            QByteArray target(4096, Qt::Uninitialized);
            // readlink writes no ending zero, so the buffer is cut to the returned length. It
            // fails on anything but a link, which then has no target.
            const ssize_t length = ::readlink(m_native.constData(), target.data(), size_t(target.size()));
            if (length < 0)
                return QString();
            target.truncate(qsizetype(length));
            const QString name = nameOfNative(target);
            // A relative target counts from the folder that holds the link, not from the current
            // one: "/a/b/l" pointing to "../c" gives "/a/c".
            return name.startsWith(QLatin1Char('/')) ? QDir::cleanPath(name)
                                                     : QDir::cleanPath(parentOf(absoluteOf(m_name)) + '/' + name);
        }
        case BundleName:
        case JunctionName:
            return QString();
        case DefaultName:
        case NFileNames:
            break;
        }
        return m_name;
    }

    uint ownerId(FileOwner owner) const override
    {
        const std::optional<struct ::stat> st = statOf(m_native, true);
        // owner() tests for this same value to tell a failed look from a real id; the two have to
        // change together.
        if (!st)
            return uint(-2);
        return owner == OwnerUser ? uint(st->st_uid) : uint(st->st_gid);
    }

    QString owner(FileOwner owner) const override
    {
        const uint id = ownerId(owner);
        if (id == uint(-2))
            return QString();
        if (owner == OwnerUser) {
            // The record is the C library's own storage, which a later lookup may overwrite, so
            // the name is copied out at once. An id without an entry gives an empty name.
            const passwd* user = ::getpwuid(uid_t(id));
            return user ? QString::fromLocal8Bit(user->pw_name) : QString();
        }
        const group* group = ::getgrgid(gid_t(id));
        return group ? QString::fromLocal8Bit(group->gr_name) : QString();
    }

    bool setFileTime(const QDateTime& date, FileTime time) override
    {
        if (handle() >= 0)
            return QFSFileEngine::setFileTime(date, time);
        if (time != AccessTime && time != ModificationTime) {
            setError(QFile::PermissionsError, QStringLiteral("Not supported"));
            return false;
        }
        // utimensat always takes both times, access first; UTIME_OMIT leaves the other one as it
        // is. 1500 ms become 1 s and 500000000 ns.
        struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
        const qint64 ms = date.toMSecsSinceEpoch();
        times[time == AccessTime ? 0 : 1] = {time_t(ms / 1000), long((ms % 1000) * 1000000)};
        return done(::utimensat(AT_FDCWD, m_native.constData(), times, 0) == 0, QFile::PermissionsError);
    }

    QDateTime fileTime(FileTime time) const override
    {
        const std::optional<struct ::stat> st = statOf(m_native, true);
        if (!st)
            return QDateTime();
        switch (time) {
        case AccessTime:
            return timeOf(st->st_atim);
        case ModificationTime:
            return timeOf(st->st_mtim);
        case MetadataChangeTime:
            return timeOf(st->st_ctim);
        // struct stat carries no time of birth, so the answer is an invalid QDateTime, the same as
        // for a missing file.
        case BirthTime:
            break;
        }
        return QDateTime();
    }

    QStringList entryList(QDir::Filters filters, const QStringList& nameFilters) const override
    {
        // The base class lists through beginEntryList, that is by bytes.
        // NOLINTNEXTLINE(bugprone-parent-virtual-call)
        return QAbstractFileEngine::entryList(filters, nameFilters);
    }

    Iterator* beginEntryList(QDir::Filters filters, const QStringList& nameFilters) override
    {
        // Qt takes ownership of the iterator and sets its path after this returns.
        return new NativeNameIterator(filters, nameFilters);
    }

    Iterator* endEntryList() override { return nullptr; }

    // Refusing the clone leaves QFile::copy to its own reading and writing.
    bool cloneTo(QAbstractFileEngine*) override { return false; }

private:
    // Takes the outcome of a system call made in its own argument list, so that errno is still
    // that call's when it is read here. On success errno means nothing and is left alone.
    bool done(bool ok, QFile::FileError error)
    {
        if (!ok)
            setError(error, systemError(errno));
        return ok;
    }

    QString m_name;
    // nativeName(m_name), kept so that system calls need no conversion each time. The two are set
    // together, in the constructor and in setFileName().
    QByteArray m_native;
};

class NativeNameHandler : public QAbstractFileEngineHandler {
public:
    // Qt asks this for the paths its file classes are given; null passes the path on to Qt's own
    // engine. A new engine belongs to the caller.
    QAbstractFileEngine* create(const QString& fileName) const override
    {
        return takenByBytes(fileName) ? new NativeNameEngine(fileName) : nullptr;
    }
};

std::atomic<bool> installed{false};

} // namespace

void installNativeNameEngine()
{
    // Made once and kept to the end: Qt's list of engines holds it.
    static const NativeNameHandler* const handler = new NativeNameHandler;
    (void)handler;
    // Set after the handler exists, so whoever reads true finds it registered: constructing a
    // QAbstractFileEngineHandler is what enters it in Qt's list. The static above is initialised
    // once even when several threads arrive together.
    installed = true;
}

bool nativeNameEngineInstalled()
{
    return installed;
}

} // namespace kestrova::platform
