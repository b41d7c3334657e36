/*
 * Derives the path prefix of an output's statistics files, and later finds and deletes the files
 * written under it. Nothing is stored between the two: removal rebuilds the prefix from the
 * output's path, splits it into folder and stem, and matches the folder's names against that stem.
 * A change to how the stem is formed therefore also changes which files removal recognises.
 */
#include "engine/pass_log.h"

#include "engine/work_files.h"
#include "platform/native_names.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace kestrova::engine {

namespace {

constexpr qsizetype kMaxFullHexDigits = 128;
constexpr qsizetype kShortenedBytes = 32;

bool isStatsSuffix(QStringView rest, QStringView ending)
{
    // rest is what follows "stem-": digits, then the ending exactly.
    qsizetype i = 0;
    // isDigit() also accepts decimal digits of other scripts; the bound of 128 keeps to ASCII 0 to
    // 9.
    while (i < rest.size() && rest[i].isDigit() && rest[i].unicode() < 128)
        ++i;
    return i > 0 && rest.mid(i) == ending;
}

} // namespace

QString passLogFileStem(const QString& outputName)
{
    const QByteArray bytes = platform::nativeName(outputName);
    QByteArray digits;
    // A name of 64 bytes still gives its 128 digits in full; one of 65 bytes gives 64 digits, "_"
    // and 40 digits of SHA-1, 105 characters.
    if (bytes.size() * 2 <= kMaxFullHexDigits) {
        digits = bytes.toHex().toUpper();
    } else {
        digits = bytes.left(kShortenedBytes).toHex().toUpper() + '_'
            + QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().toUpper();
    }
    return QStringLiteral("kestrova_") + QString::fromLatin1(digits);
}

QString passLogPrefix(const File& outputFile)
{
    return outputFile ? passLogPrefix(outputFile, privateWorkFolder()) : QString();
}

QString passLogPrefix(const File& outputFile, const QString& workFolder)
{
    if (!outputFile)
        return QString();
    QString folderPath = workFolder;
    if (folderPath.isEmpty()) {
        const File folder = outputFile->parent();
        folderPath = folder ? folder->path() : QStringLiteral("/");
    }
    return (folderPath.endsWith(QLatin1Char('/')) ? folderPath : folderPath + QLatin1Char('/'))
        + passLogFileStem(outputFile->path());
}

bool isPassLogFileName(const QString& fileName, const QString& stem)
{
    // The dash closes the stem: without it, a stem ending in 2F61 would also match files of one
    // that goes on to 2F6162.
    const QString head = stem + QLatin1Char('-');
    if (!fileName.startsWith(head))
        return false;
    const QStringView rest = QStringView(fileName).mid(head.size());
    return isStatsSuffix(rest, u".log") || isStatsSuffix(rest, u".log.mbtree") || rest == u"x264.log"
        || rest == u"x264.log.mbtree";
}

QString x264StatsFile(const QString& prefix)
{
    return prefix + QLatin1String("-x264.log");
}

int removePassLogFiles(const File& outputFile, const std::optional<QDateTime>& writtenBefore)
{
    const QString prefix = passLogPrefix(outputFile);
    if (prefix.isEmpty())
        return 0;
    // The stem holds no slash, so the last one parts folder from file; at index 0 the folder is
    // the root.
    const qsizetype slash = prefix.lastIndexOf(QLatin1Char('/'));
    const QString stem = prefix.mid(slash + 1);
    const QDir dir(slash <= 0 ? QStringLiteral("/") : prefix.left(slash));
    // The names are told apart here, not by a name filter: a filter is a
    // pattern compiled for each listing, after every job.
    QStringList names;
    for (QDirIterator it(dir.path(), QDir::Files | QDir::Hidden | QDir::System); it.hasNext();) {
        const QFileInfo info = it.nextFileInfo();
        const QString name = info.fileName();
        if (!isPassLogFileName(name, stem))
            continue;
        if (writtenBefore && info.lastModified() >= *writtenBefore)
            continue;
        names.append(name);
    }
    int removed = 0;
    for (const bool mbtree : {true, false}) {
        for (const QString& name : names) {
            if (name.endsWith(QLatin1String(".mbtree")) != mbtree)
                continue;
            // A file that cannot be deleted is not counted, and the rest are still tried.
            if (QFile::remove(dir.filePath(name)))
                ++removed;
        }
    }
    return removed;
}

} // namespace kestrova::engine
