/*
 * Tells whether a preset file still has the bytes this program last saved under its name, and
 * keeps the user's answers about preset options. The checksums live in a list file that is read
 * afresh on each call, the answers in a map in memory that ends with the run. Both go by the
 * SHA-256 of the whole file, so a single changed byte makes a preset unknown again.
 */
#include "presets/preset_trust.h"

#include "platform/checked_read.h"
#include "platform/checked_save.h"
#include "platform/user_folders.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QList>

namespace kestrova::presets {

namespace {

// The list holds one short line per preset name; anything larger is no list
// of ours and is not read.
constexpr qint64 MaxListSize = qint64{4} * 1024 * 1024;

QByteArray checksumOf(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

struct Entry {
    QByteArray checksum;
    QByteArray fileName; // UTF-8
};

QList<Entry> readList()
{
    QList<Entry> entries;
    // A list that cannot be read counts as empty, and isSavedPreset then answers false for each
    // file.
    const std::optional<QByteArray> read = platform::readRegularFile(savedPresetListPath(), MaxListSize).bytes;
    if (!read)
        return entries;
    const QByteArray& all = *read;
    for (const QByteArray& line : all.split('\n')) {
        // A SHA-256 in hex has 64 digits, so the first blank of a valid line stands at index 64.
        // File names may hold blanks themselves, as the line is cut at the first one. The empty
        // piece after the last line end gives -1 and is skipped.
        const qsizetype blank = line.indexOf(' ');
        if (blank != 64)
            continue;
        entries.append({line.left(blank), line.mid(blank + 1)});
    }
    return entries;
}

QHash<QByteArray, bool>& answers()
{
    static QHash<QByteArray, bool> map;
    return map;
}

} // namespace

QString savedPresetListPath()
{
    return platform::userDataFolder() + QStringLiteral("/saved_presets.sha256");
}

bool recordSavedPreset(const QString& fileName, const QByteArray& bytes)
{
    const QByteArray name = fileName.toUtf8();
    // A line end in the name would split its entry into two lines of the list.
    if (name.isEmpty() || name.contains('\n'))
        return false;
    QByteArray text;
    // Entries of the same name are dropped before the new one is added, which keeps one checksum
    // per name.
    for (const Entry& e : readList()) {
        if (e.fileName != name)
            text += e.checksum + ' ' + e.fileName + '\n';
    }
    text += checksumOf(bytes) + ' ' + name + '\n';
    // saveFile gives back a reason when it fails, so an empty result means success.
    return !platform::saveFile(savedPresetListPath(), text);
}

bool isSavedPreset(const QString& fileName, const QByteArray& bytes)
{
    const QByteArray name = fileName.toUtf8();
    const QByteArray sum = checksumOf(bytes);
    for (const Entry& e : readList()) {
        if (e.fileName == name)
            return e.checksum == sum;
    }
    return false;
}

void rememberOptionsAnswer(const QByteArray& bytes, bool use)
{
    answers().insert(checksumOf(bytes), use);
}

int rememberedOptionsAnswer(const QByteArray& bytes)
{
    const auto it = answers().constFind(checksumOf(bytes));
    return it == answers().constEnd() ? -1 : (it.value() ? 1 : 0);
}

void forgetOptionsAnswers()
{
    answers().clear();
}

} // namespace kestrova::presets
