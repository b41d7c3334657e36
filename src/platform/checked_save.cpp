#include "platform/checked_save.h"

#include "platform/checked_read.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace kestrova::platform {

namespace {

SaveFault& fault()
{
    static SaveFault f;
    return f;
}

QSet<QString>& toldFailures()
{
    static QSet<QString> told;
    return told;
}

QString key(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

} // namespace

CheckedSave::CheckedSave(const QString& path) : path_(path), file_(path) {}

CheckedSave::~CheckedSave()
{
    if (opened_ && !done_) {
        file_.cancelWriting();
        file_.commit();
    }
}

bool CheckedSave::fail(const QString& reason)
{
    if (error_.isEmpty())
        error_ = reason.isEmpty() ? QStringLiteral("Unknown error") : reason;
    if (opened_ && !done_) {
        // commit() after cancelWriting() removes the temporary file and
        // leaves the target alone.
        file_.cancelWriting();
        file_.commit();
    }
    done_ = true;
    return false;
}

bool CheckedSave::open()
{
    if (opened_ || done_)
        return false;
    // Only a regular file is replaced: a folder, a pipe or a device (or a
    // link to one) keeps what it is. A link to a regular file is written
    // through: the temporary file stands beside the link's target and
    // replaces the target, and the link stays.
    if (const std::optional<QString> refused = notRegularFileReason(path_))
        return fail(*refused);
    file_.setFileName(linkTargetOf(path_));
    if (!file_.open(QIODevice::WriteOnly))
        return fail(file_.errorString());
    opened_ = true;
    return true;
}

bool CheckedSave::write(const char* data, qint64 size)
{
    if (!opened_ || done_)
        return false;
    if (size <= 0)
        return true;
    if (file_.write(data, size) != size)
        return fail(file_.errorString());
    return true;
}

void CheckedSave::noteDeviceResult(bool ok, const QString& reason)
{
    if (!ok && opened_ && !done_)
        fail(file_.error() != QFileDevice::NoError ? file_.errorString() : reason);
}

bool CheckedSave::commit()
{
    if (!opened_ || done_)
        return false;
    // Everything still in the buffer reaches the file here; a full disk is
    // often seen only now.
    if (!file_.flush() || file_.error() != QFileDevice::NoError)
        return fail(file_.errorString());
    if (const SaveFault& f = fault()) {
        if (const std::optional<QString> reason = f(path_))
            return fail(*reason);
    }
    const qint64 expected = file_.pos();
    const qint64 onDisk = file_.size();
    if (onDisk != expected)
        return fail(QStringLiteral("Only %1 of %2 bytes could be written").arg(onDisk).arg(expected));
    // Something else put in the file's place meanwhile stays as it is.
    if (const std::optional<QString> refused = notRegularFileReason(file_.fileName()))
        return fail(*refused);
    done_ = true;
    if (!file_.commit()) {
        error_ = file_.errorString().isEmpty() ? QStringLiteral("The file could not be replaced") : file_.errorString();
        return false;
    }
    return true;
}

std::optional<QString> saveFile(const QString& path, const QByteArray& bytes)
{
    CheckedSave save(path);
    if (save.open() && save.write(bytes) && save.commit())
        return std::nullopt;
    return save.errorString();
}

QString saveFailureMessage(const QString& path, const QString& reason)
{
    const QString kept = QFileInfo::exists(path) ? QStringLiteral("The file keeps what it held before.")
                                                 : QStringLiteral("Nothing was written.");
    return QStringLiteral("The file \"%1\" could not be saved: %2.\n\n%3")
        .arg(QDir::toNativeSeparators(path), reason, kept);
}

bool isNewSaveFailure(const QString& path)
{
    const QString k = key(path);
    if (toldFailures().contains(k))
        return false;
    toldFailures().insert(k);
    return true;
}

void noteFileSaved(const QString& path)
{
    toldFailures().remove(key(path));
}

namespace {

// A name or a "*suffix" pattern, matched as the folder's name filters
// would (without regard to case).
bool matchesSavedName(const QString& name, const QString& pattern)
{
    if (pattern.startsWith(QLatin1Char('*')))
        return name.endsWith(QStringView(pattern).mid(1), Qt::CaseInsensitive);
    return name.compare(pattern, Qt::CaseInsensitive) == 0;
}

bool isAsciiLetterOrDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

} // namespace

QStringList removeStaleSaveTemporaries(const QString& folder, const QStringList& fileNames)
{
    QStringList removed;
    const QDir dir(folder);
    if (!dir.exists())
        return removed;
    // The temporary name is the target's name, a dot and six letters or
    // digits. (Matched by hand: name filters would compile a pattern each,
    // at every start.)
    constexpr qsizetype kTail = 7;
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString name = info.fileName();
        if (name.size() <= kTail || name.at(name.size() - kTail) != QLatin1Char('.'))
            continue;
        const QStringView tail = QStringView(name).right(kTail - 1);
        if (!std::all_of(tail.begin(), tail.end(), isAsciiLetterOrDigit))
            continue;
        const QString target = name.left(name.size() - kTail);
        if (std::none_of(fileNames.begin(), fileNames.end(),
                         [&target](const QString& pattern) { return matchesSavedName(target, pattern); }))
            continue;
        if (info.isSymLink())
            continue;
        if (QFile::remove(info.absoluteFilePath()))
            removed << info.absoluteFilePath();
    }
    return removed;
}

void setSaveFaultForTesting(SaveFault f)
{
    fault() = std::move(f);
}

} // namespace kestrova::platform
