#include "presets/user_presets.h"

#include "platform/checked_read.h"
#include "platform/user_folders.h"

#include <QCollator>
#include <QDir>

#include <algorithm>

namespace kestrova {

namespace {

QString withoutFirst(QString text, QLatin1StringView part)
{
    const qsizetype at = text.indexOf(part, 0, Qt::CaseInsensitive);
    if (at >= 0)
        text.remove(at, part.size());
    return text;
}

} // namespace

QString userPresetShownName(const QString& fileName)
{
    return withoutFirst(withoutFirst(fileName, QLatin1StringView("preset ")), QLatin1StringView(".prf"));
}

std::vector<UserPresetEntry> listUserPresets()
{
    std::vector<UserPresetEntry> entries;
    const QDir folder(platform::userDataFolder());
    if (!folder.exists())
        return entries;
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& file : files) {
        const QString name = file.fileName();
        // A pipe, a device or a socket under a preset's name (or a link to
        // one, or to nothing) is no preset: it is never opened.
        if (name.endsWith(QLatin1StringView(".prf"), Qt::CaseInsensitive)
            && !platform::notRegularFileReason(file.filePath()))
            entries.push_back({userPresetShownName(name), name});
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    // Names equal to the collator keep the order of their file names.
    std::stable_sort(entries.begin(), entries.end(), [&collator](const UserPresetEntry& a, const UserPresetEntry& b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return entries;
}

} // namespace kestrova
