#include "platform/freedesktop_trash.h"

#include "platform/native_names.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QStorageInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrova::platform {

namespace {

constexpr QByteArrayView kInfoSuffix = ".trashinfo";
// Numbered names tried for an entry, then names with a random part: every
// way through a trash ends after so many tries, taken or not.
constexpr int kNumberedTries = 100;
constexpr int kRandomTries = 20;
// An extension longer than this is taken as part of the stem.
constexpr qsizetype kLongestExtension = 16;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(shownName(path));
}

// How one try of a trash folder ended.
struct TrashTry {
    TrashMove result;
    // The rename crossed a device boundary (a bind mount): another trash
    // may take the file.
    bool otherDevice = false;
};

TrashTry refusedTry(const QString& why)
{
    TrashTry attempt;
    attempt.result.refusal = why;
    return attempt;
}

std::optional<struct ::stat> statOf(const QByteArray& path, bool followLinks)
{
    struct ::stat st {};
    if ((followLinks ? ::stat(path.constData(), &st) : ::lstat(path.constData(), &st)) != 0)
        return std::nullopt;
    return st;
}

// A folder of the trash: made (0700) when missing; a link, or anything but
// a folder, in its place is refused. Empty when it can be used.
QString makeTrashFolder(const QByteArray& folder)
{
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return QStringLiteral("the trash folder %1 cannot be made (%2)")
            .arg(shown(nameOfNative(folder)), systemError(errno));
    const std::optional<struct ::stat> st = statOf(folder, false);
    if (!st || !S_ISDIR(st->st_mode))
        return QStringLiteral("the trash folder %1 is not a folder").arg(shown(nameOfNative(folder)));
    return {};
}

// The rename that never replaces what stands at `to`; where the file
// system cannot promise that, a plain rename after the look that found the
// name free.
int renameWithoutReplacing(const QByteArray& from, const QByteArray& to)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
#endif
    return ::rename(from.constData(), to.constData());
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The entry's name for try `n`: numbered first, then with a random part.
QByteArray entryNameFor(const QByteArray& name, long nameMax, int n)
{
    if (n <= kNumberedTries)
        return trashEntryName(name, nameMax, n);
    // Past the numbers: eight random hexadecimal digits, written as a
    // number so that the name is built the same way.
    return trashEntryName(name, nameMax, int(QRandomGenerator::global()->bounded(0x10000000, 0x7fffffff)));
}

// Moves the file at `source` into the trash folder `trash`, its
// information file naming `location`.
TrashTry trashInto(const QByteArray& source, const QByteArray& trash, const QByteArray& location)
{
    const QByteArray files = trash + "/files";
    const QByteArray info = trash + "/info";
    for (const QByteArray& folder : {trash, files, info}) {
        if (const QString refused = makeTrashFolder(folder); !refused.isEmpty())
            return refusedTry(refused);
    }
    long nameMax = ::pathconf(info.constData(), _PC_NAME_MAX);
    if (nameMax <= 0)
        nameMax = 255;
    const QByteArray name = source.mid(source.lastIndexOf('/') + 1);
    const QByteArray text = trashInfoText(location);
    for (int n = 0; n <= kNumberedTries + kRandomTries; ++n) {
        const QByteArray entry = entryNameFor(name, nameMax, n);
        if (entry.isEmpty())
            return refusedTry(QStringLiteral("its name cannot be given to an entry of the trash"));
        const QByteArray infoPath = info + '/' + entry + kInfoSuffix.toByteArray();
        const QByteArray filePath = files + '/' + entry;
        const int fd = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return refusedTry(QStringLiteral("the trash folder %1 cannot be written (%2)")
                                  .arg(shown(nameOfNative(info)), systemError(errno)));
        }
        const bool written = writeAll(fd, text);
        const int writeError = errno;
        ::close(fd);
        const auto dropInfo = [&infoPath] { ::unlink(infoPath.constData()); };
        if (!written) {
            dropInfo();
            return refusedTry(QStringLiteral("the trash folder %1 cannot be written (%2)")
                                  .arg(shown(nameOfNative(info)), systemError(writeError)));
        }
        // A file left in "files" without its information file keeps its name.
        if (statOf(filePath, false)) {
            dropInfo();
            continue;
        }
        if (renameWithoutReplacing(source, filePath) == 0) {
            TrashTry moved;
            moved.result.moved = true;
            moved.result.trashedAs = nameOfNative(filePath);
            return moved;
        }
        const int renameError = errno;
        dropInfo();
        if (renameError == EEXIST)
            continue;
        if (renameError == EXDEV) {
            TrashTry other = refusedTry(
                QStringLiteral("it lies on another device than the trash %1").arg(shown(nameOfNative(trash))));
            other.otherDevice = true;
            return other;
        }
        return refusedTry(QStringLiteral("it cannot be moved into the trash %1 (%2)")
                              .arg(shown(nameOfNative(trash)), systemError(renameError)));
    }
    return refusedTry(
        QStringLiteral("the trash %1 holds too many entries of its name").arg(shown(nameOfNative(trash))));
}

// The trash of the top folder `top` of the mount a file lies on, made when
// missing: "$top/.Trash/$uid" where "$top/.Trash" is a sticky folder (not
// a link), else "$top/.Trash-$uid". Empty, with *why set, when neither can
// be used.
QByteArray topFolderTrash(const QByteArray& top, QString* why)
{
    const QByteArray uid = QByteArray::number(qulonglong(::getuid()));
    const QByteArray base = top == "/" ? QByteArray() : top;
    const QByteArray shared = base + "/.Trash";
    if (const std::optional<struct ::stat> st = statOf(shared, false);
        st && S_ISDIR(st->st_mode) && (st->st_mode & S_ISVTX)) {
        QByteArray own = shared + '/' + uid;
        if (makeTrashFolder(own).isEmpty())
            return own;
    }
    QByteArray own = base + "/.Trash-" + uid;
    if (const QString refused = makeTrashFolder(own); !refused.isEmpty()) {
        *why = refused;
        return {};
    }
    const std::optional<struct ::stat> st = statOf(own, false);
    if (!st || st->st_uid != ::getuid()) {
        *why = QStringLiteral("the trash folder %1 is not this user's").arg(shown(nameOfNative(own)));
        return {};
    }
    return own;
}

// The device a folder lies on, or the nearest folder above it that is
// there.
std::optional<dev_t> deviceOfFolder(const QString& folder)
{
    QString at = QDir::cleanPath(folder);
    for (int up = 0; up < 64; ++up) {
        if (const std::optional<struct ::stat> st = statOf(nativeName(at), true))
            return st->st_dev;
        const QString parent = QFileInfo(at).path();
        if (parent == at)
            break;
        at = parent;
    }
    return std::nullopt;
}

QByteArray percentEncoded(const QByteArray& bytes)
{
    return bytes.toPercentEncoding("/");
}

} // namespace

QByteArray trashEntryName(const QByteArray& name, long nameMax, int n)
{
    const qsizetype room = qsizetype(nameMax) - kInfoSuffix.size();
    QByteArray stem = name;
    QByteArray extension;
    if (const qsizetype dot = name.lastIndexOf('.');
        dot > 0 && name.size() - dot <= kLongestExtension && name.size() - dot < room / 2) {
        stem = name.left(dot);
        extension = name.mid(dot);
    }
    const QByteArray number = n == 0 ? QByteArray() : '-' + QByteArray::number(n);
    const qsizetype stemRoom = room - extension.size() - number.size();
    if (stemRoom <= 0)
        return {};
    if (stem.size() > stemRoom) {
        stem.truncate(stemRoom);
        // Cut at the start of a character: a UTF-8 sequence is not split.
        qsizetype lead = stem.size() - 1;
        while (lead > 0 && (uchar(stem[lead]) & 0xC0) == 0x80)
            --lead;
        const uchar first = uchar(stem[lead]);
        const qsizetype length = (first & 0xE0) == 0xC0 ? 2
            : (first & 0xF0) == 0xE0                    ? 3
            : (first & 0xF8) == 0xF0                    ? 4
                                                        : 1;
        if (lead + length > stem.size())
            stem.truncate(lead);
        if (stem.isEmpty())
            return {};
    }
    return stem + number + extension;
}

QByteArray trashInfoText(const QByteArray& originalLocation)
{
    const QByteArray date = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1();
    return "[Trash Info]\nPath=" + percentEncoded(originalLocation) + "\nDeletionDate=" + date + '\n';
}

QString homeTrashFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
}

TrashMove moveToFreedesktopTrash(const QString& path, const QString& homeTrash)
{
    TrashMove result;
    if (path.isEmpty()) {
        result.refusal = QStringLiteral("no file was named");
        return result;
    }
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QByteArray source = nativeName(absolute);
    const std::optional<struct ::stat> st = statOf(source, false);
    if (!st) {
        result.refusal = QStringLiteral("it is not there (%1)").arg(systemError(errno));
        return result;
    }
    const QString folder = QFileInfo(absolute).path();
    // The home trash, where it lies on the file's device.
    QString homeRefusal;
    const std::optional<dev_t> homeDevice = deviceOfFolder(homeTrash);
    if (homeDevice && *homeDevice == st->st_dev) {
        QDir().mkpath(QFileInfo(homeTrash).path());
        const TrashTry home = trashInto(source, nativeName(QDir::cleanPath(homeTrash)), source);
        if (home.result.moved || !home.otherDevice)
            return home.result;
        homeRefusal = home.result.refusal;
    }
    // Else the trash of the top folder of the file's mount.
    const QString top = QDir::cleanPath(QStorageInfo(folder).rootPath());
    const std::optional<struct ::stat> topStat = top.isEmpty() ? std::nullopt : statOf(nativeName(top), true);
    if (!topStat || topStat->st_dev != st->st_dev) {
        result.refusal = homeRefusal.isEmpty()
            ? QStringLiteral("it lies on another device than the home folder's trash, and the top folder of its "
                             "device cannot be found")
            : homeRefusal;
        return result;
    }
    QString why;
    const QByteArray trash = topFolderTrash(nativeName(top), &why);
    if (trash.isEmpty()) {
        result.refusal = QStringLiteral("it lies on another device than the home folder's trash, and %1").arg(why);
        return result;
    }
    // "Path=" from the top folder.
    const QString relative = QDir(top).relativeFilePath(absolute);
    return trashInto(source, trash, nativeName(relative)).result;
}

} // namespace kestrova::platform
