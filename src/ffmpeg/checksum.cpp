/*
 * Computes a file's digest with one of four hash algorithms and remembers, for the whole program,
 * which of them is chosen. The choice is stored as a row number; checksumAlgorithmForRow() turns
 * it into a name, and algorithmNamed() turns a name into Qt's algorithm, so a name added to one
 * must be added to the other.
 */
#include "ffmpeg/checksum.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace kestrova {

namespace {

std::optional<QCryptographicHash::Algorithm> algorithmNamed(const QString& name)
{
    const QString n = name.trimmed().toUpper();
    if (n.isEmpty() || n == QLatin1String("SHA1"))
        return QCryptographicHash::Sha1;
    if (n == QLatin1String("SHA256"))
        return QCryptographicHash::Sha256;
    if (n == QLatin1String("SHA512"))
        return QCryptographicHash::Sha512;
    if (n == QLatin1String("MD5"))
        return QCryptographicHash::Md5;
    return std::nullopt;
}

} // namespace

namespace {

qint64 g_chosenRow = 1;

} // namespace

qint64 chosenChecksumRow()
{
    return g_chosenRow;
}

void chooseChecksumRow(qint64 row)
{
    // A row without a name leaves the earlier choice standing: after row 3, a call with 4 still
    // gives "MD5". So the chosen name is never empty.
    if (!checksumAlgorithmForRow(row).isEmpty())
        g_chosenRow = row;
}

QString chosenChecksumAlgorithm()
{
    return checksumAlgorithmForRow(g_chosenRow);
}

QString checksumAlgorithmForRow(qint64 row)
{
    switch (row) {
    case 0:
        return QStringLiteral("SHA1");
    case 1:
        return QStringLiteral("SHA256");
    case 2:
        return QStringLiteral("SHA512");
    case 3:
        return QStringLiteral("MD5");
    default:
        return {};
    }
}

QString GetFileChecksum(const QString& algorithm, const File& file)
{
    if (!file)
        return {};
    const std::optional<QCryptographicHash::Algorithm> kind = algorithmNamed(algorithm);
    if (!kind)
        return QStringLiteral("Error");
    if (QFileInfo(file->path()).isDir())
        return QStringLiteral("Error");
    QFile in(file->path());
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("Error");
    QCryptographicHash hash(*kind);
    // False when reading breaks off, so the digest of half a file is never returned.
    if (!hash.addData(&in))
        return QStringLiteral("Error");
    return QLatin1Char('\n') + QString::fromLatin1(hash.result().toHex());
}

} // namespace kestrova
