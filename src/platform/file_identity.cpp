/*
 * Takes a snapshot of a file's stat data, by path or by open descriptor, and puts the difference
 * between two snapshots into words. Both ways in share one conversion, so their results can be
 * compared with each other. A failed stat gives nullopt, which identityChange reads as a file that
 * is gone.
 */
#include "platform/file_identity.h"

#include "platform/native_names.h"

#include <QDateTime>

#include <sys/stat.h>

namespace kestrova::platform {

namespace {

FileIdentity fromStat(const struct ::stat& st)
{
    FileIdentity identity;
    identity.device = quint64(st.st_dev);
    identity.inode = quint64(st.st_ino);
    identity.size = qint64(st.st_size);
    identity.modifiedSeconds = qint64(st.st_mtim.tv_sec);
    identity.modifiedNanoseconds = qint64(st.st_mtim.tv_nsec);
    identity.regular = S_ISREG(st.st_mode);
    return identity;
}

QString timeText(const FileIdentity& identity)
{
    // Whole milliseconds for display: 5 s and 531000000 ns give 5531.
    const QDateTime time =
        QDateTime::fromMSecsSinceEpoch(identity.modifiedSeconds * 1000 + identity.modifiedNanoseconds / 1000000);
    return time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

} // namespace

QString FileIdentity::text() const
{
    // The nanoseconds are padded to nine digits, so 5002000 is written as 005002000 and reads
    // correctly as a decimal fraction.
    return QStringLiteral("%1:%2:%3:%4.%5")
        .arg(device)
        .arg(inode)
        .arg(size)
        .arg(modifiedSeconds)
        .arg(modifiedNanoseconds, 9, 10, QLatin1Char('0'));
}

std::optional<FileIdentity> identityOf(const QString& path)
{
    struct ::stat st {};
    if (path.isEmpty() || ::stat(nativeName(path).constData(), &st) != 0)
        return std::nullopt;
    return fromStat(st);
}

std::optional<FileIdentity> identityOfDescriptor(int fd)
{
    struct ::stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return std::nullopt;
    return fromStat(st);
}

std::optional<QString> identityChange(const FileIdentity& before, const std::optional<FileIdentity>& now)
{
    if (!now)
        return QStringLiteral("it is no longer there");
    // Compared first, because the size and time of a different file say nothing about a change to
    // the old one. Only the first difference found is reported.
    if (now->device != before.device || now->inode != before.inode)
        return now->regular ? QStringLiteral("another file has taken its name")
                            : QStringLiteral("something that is no regular file has taken its name");
    if (now->size != before.size)
        return QStringLiteral("its size changed from %1 to %2 bytes").arg(before.size).arg(now->size);
    if (now->modifiedSeconds != before.modifiedSeconds || now->modifiedNanoseconds != before.modifiedNanoseconds)
        return QStringLiteral("it was modified: its time is %1 now, %2 before").arg(timeText(*now), timeText(before));
    return std::nullopt;
}

} // namespace kestrova::platform
