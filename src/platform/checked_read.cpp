/*
 * Hands out a file's bytes or descriptor only when a regular file stands at the path, and
 * otherwise tells why not. Where stat is used a link's target counts; lstat and O_NOFOLLOW look at
 * the link itself. openRegularFileDescriptor tests the kind, opens, then tests the descriptor
 * again; openRegularFileForReading wraps the result in a QFile for readRegularFile.
 * readOwnRegularFile takes a separate way that refuses links, and both readers end in readOpened.
 */
#include "platform/checked_read.h"

#include "platform/bounded_read.h"
#include "platform/native_names.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrova::platform {

namespace {

// The kernel's own limit on the links of one path.
constexpr int kMostLinks = 40;

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("no regular file");
}

bool isLink(const QByteArray& name)
{
    struct ::stat st {};
    return ::lstat(name.constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The mode must come from a stat that followed the links: isLink then tells whether the path was
// itself a link, and the mode names what lies at its end.
QString kindReason(const QString& path, mode_t mode)
{
    if (isLink(nativeName(path)))
        return QStringLiteral("it is a link to %1 (%2), not to a regular file")
            .arg(kindOf(mode), QDir::toNativeSeparators(linkTargetOf(path)));
    return QStringLiteral("it is %1, not a regular file").arg(kindOf(mode));
}

// symLinkTarget gives the next hop only, so for a link to a second, dangling link the text names
// that second link, not the missing file at the end.
QString danglingLinkReason(const QString& path)
{
    const QString target = QFileInfo(path).symLinkTarget();
    return QStringLiteral("it is a link to nothing (%1), not to a regular file")
        .arg(QDir::toNativeSeparators(target.isEmpty() ? path : target));
}

} // namespace

QString linkTargetOf(const QString& path)
{
    QFileInfo info(path);
    // Each round follows one link: with a to b to c, two rounds end at c. A loop still stands on a
    // link after 40 rounds, and the path is then returned as given.
    for (int i = 0; i < kMostLinks && info.isSymLink(); ++i)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

std::optional<QString> notRegularFileReason(const QString& path)
{
    struct ::stat st {};
    const QByteArray name = nativeName(path);
    if (::stat(name.constData(), &st) != 0) {
        // Kept at once, because the lstat in isLink may overwrite errno.
        const int error = errno;
        // A link to nothing is no file to write through: a write would make
        // its target wherever it points.
        if (error == ENOENT && isLink(name))
            return danglingLinkReason(path);
        // Nothing there: a save makes the file.
        if (error == ENOENT)
            return std::nullopt;
        return qt_error_string(error);
    }
    if (S_ISREG(st.st_mode))
        return std::nullopt;
    return kindReason(path, st.st_mode);
}

// A failed stat gives nullopt, so a link to nothing passes here; brokenLinkReason is what reports
// it.
std::optional<QString> notARegularFileKind(const QString& path)
{
    struct ::stat info {};
    // The link's target counts: a link to a clip is a clip.
    if (::stat(nativeName(path).constData(), &info) != 0)
        return std::nullopt;
    if (S_ISREG(info.st_mode))
        return std::nullopt;
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("a named pipe (FIFO)");
    if (S_ISSOCK(info.st_mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(info.st_mode))
        return QStringLiteral("a character device");
    if (S_ISBLK(info.st_mode))
        return QStringLiteral("a block device");
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("a folder");
    return QStringLiteral("no regular file");
}

std::optional<QString> brokenLinkReason(const QString& path)
{
    const QByteArray name = nativeName(path);
    struct ::stat info {};
    if (!isLink(name) || ::stat(name.constData(), &info) == 0)
        return std::nullopt;
    // errno is still the one stat left: this point is reached only when isLink succeeded and the
    // stat after it failed.
    if (errno == ELOOP)
        return QStringLiteral("is a link that leads back to itself");
    const QString target = QFileInfo(path).symLinkTarget();
    return QStringLiteral("is a link to nothing (%1)").arg(QDir::toNativeSeparators(target.isEmpty() ? path : target));
}

int openRegularFileDescriptor(const QString& path, int flags, unsigned mode, QString* error)
{
    const auto refuse = [error](const QString& reason) {
        if (error)
            *error = reason;
        return -1;
    };
    const QByteArray name = nativeName(path);
    // A file made by another program between the test and the open is
    // tested again.
    constexpr int kTries = 3;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        struct ::stat before {};
        const bool there = ::stat(name.constData(), &before) == 0;
        if (!there && errno != ENOENT)
            return refuse(qt_error_string(errno));
        if (!there && isLink(name))
            return refuse(danglingLinkReason(path));
        if (there && !S_ISREG(before.st_mode))
            return refuse(kindReason(path, before.st_mode));
        // Past this test a missing file implies O_CREAT, without which the O_EXCL added below
        // would have no defined meaning.
        if (!there && (flags & O_CREAT) == 0)
            return refuse(qt_error_string(ENOENT));
        // Without waiting: a pipe put here since the test would hold the
        // open. A file made here is made only where nothing stands, never
        // through a link put here since.
        const int openFlags = flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (there ? 0 : O_EXCL);
        const int fd = ::open(name.constData(), openFlags, mode_t(mode));
        if (fd < 0) {
            // O_EXCL made the open fail instead of taking the newcomer; the next round's stat
            // looks at what it is. After the third such failure the loop ends and the path is
            // refused.
            if (!there && errno == EEXIST)
                continue;
            return refuse(qt_error_string(errno));
        }
        struct ::stat opened {};
        // Device and inode tie the descriptor to the earlier stat: if inode 10 was tested and 11
        // opened, the name went to another file in between. A file created here has no earlier
        // stat, so just its kind counts.
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)
            || (there && (opened.st_dev != before.st_dev || opened.st_ino != before.st_ino))) {
            const mode_t kind = opened.st_mode;
            ::close(fd);
            return refuse(S_ISREG(kind) ? QStringLiteral("the file was replaced while it was opened")
                                        : kindReason(path, kind));
        }
        // Reads and writes of a regular file wait as usual.
        if ((flags & O_NONBLOCK) == 0)
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
    }
    return refuse(QStringLiteral("the file was replaced while it was opened"));
}

std::optional<QString> openRegularFileForReading(QFile& file, const QString& path)
{
    if (file.isOpen())
        file.close();
    QString error;
    const int fd = openRegularFileDescriptor(path, O_RDONLY, 0, &error);
    if (fd < 0)
        return error;
    file.setFileName(path);
    // AutoCloseHandle gives the descriptor to the QFile only when open succeeds; on failure it has
    // to be closed by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return file.errorString();
    }
    return std::nullopt;
}

namespace {

// The rest of an opened file's read, at most `limit` bytes: its bytes, or
// why not.
RegularFileRead readOpened(QFile& file, qint64 limit, RegularFileRead read)
{
    // One byte past the limit tells a full file from a larger one: with a limit of 100, 100 bytes
    // are returned, while 101 set tooLarge and no bytes are handed on.
    QByteArray bytes = readAtMost(file, limit + 1);
    if (file.error() != QFileDevice::NoError) {
        read.error = file.errorString();
        return read;
    }
    if (bytes.size() > limit) {
        read.tooLarge = true;
        read.error = QStringLiteral("it is larger than %1 bytes").arg(limit);
        return read;
    }
    read.bytes = std::move(bytes);
    return read;
}

} // namespace

RegularFileRead readRegularFile(const QString& path, qint64 limit)
{
    RegularFileRead read;
    struct ::stat st {};
    // stat follows links, so a link to nothing counts as missing here, with no error text. Other
    // stat failures go on to the open, which supplies the reason.
    if (path.isEmpty() || (::stat(nativeName(path).constData(), &st) != 0 && errno == ENOENT)) {
        read.missing = true;
        return read;
    }
    QFile file;
    if (const std::optional<QString> refused = openRegularFileForReading(file, path)) {
        read.error = *refused;
        return read;
    }
    // Spares reading a file already known to be too large; readOpened catches one that grows after
    // this.
    if (file.size() > limit) {
        read.tooLarge = true;
        read.error = QStringLiteral("it is larger than %1 bytes").arg(limit);
        return read;
    }
    return readOpened(file, limit, std::move(read));
}

RegularFileRead readOwnRegularFile(const QString& path, qint64 limit)
{
    RegularFileRead read;
    // No stat comes first: the kind is read from the opened descriptor, so what is tested is what
    // is read. O_NOFOLLOW makes a link in the file's place fail with ELOOP, even a link to
    // nothing, which is thus refused and not reported missing.
    const int fd = ::open(nativeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
        const int error = errno;
        read.missing = error == ENOENT;
        if (read.missing)
            return read;
        read.error = error == ELOOP ? QStringLiteral("it is a link, not a regular file") : qt_error_string(error);
        return read;
    }
    QFile file;
    struct ::stat st {};
    // Until file.open succeeds the descriptor belongs to this function, so each early return has
    // to close it.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        read.error = QStringLiteral("it is %1, not a regular file").arg(kindOf(st.st_mode));
        ::close(fd);
        return read;
    }
    if (st.st_size > limit) {
        ::close(fd);
        read.tooLarge = true;
        read.error = QStringLiteral("it is larger than %1 bytes").arg(limit);
        return read;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        read.error = file.errorString();
        return read;
    }
    return readOpened(file, limit, std::move(read));
}

std::optional<QString> notOwnRegularFileKind(const QString& path)
{
    struct ::stat st {};
    const QByteArray name = nativeName(path);
    if (::lstat(name.constData(), &st) != 0)
        return std::nullopt;
    // Tested before access, which follows links and would answer for the target.
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("a link");
    if (!S_ISREG(st.st_mode))
        return kindOf(st.st_mode);
    if (::access(name.constData(), W_OK) != 0)
        return QStringLiteral("a read-only file");
    return std::nullopt;
}

} // namespace kestrova::platform
