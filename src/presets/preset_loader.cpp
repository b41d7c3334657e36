#include "presets/preset_loader.h"

#include "batch/module_state.h"
#include "platform/user_folders.h"
#include "presets/preset_format.h"
#include "presets/preset_sections.h"

#include <QFile>

namespace kestrova {

namespace {

// No preset comes near this size; a larger file is not read at all.
constexpr qint64 MaxPresetFileSize = 16 * 1024 * 1024;

} // namespace

QString presetFilePath(const QString& presetName, Integer source)
{
    if (!presets::isPlainPresetName(presetName))
        return QString();
    QString folder;
    if (source == 0)
        folder = platform::userDataFolder();
    else if (source == 1)
        folder = platform::programPresetsFolder();
    else
        return QString();
    return folder + QLatin1Char('/') + presetName + QStringLiteral(".prf");
}

std::optional<QString> readPresetFile(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (file.size() > MaxPresetFileSize)
        return std::nullopt;
    const QByteArray bytes = file.read(MaxPresetFileSize + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > MaxPresetFileSize)
        return std::nullopt;
    // Bytes that are no UTF-8 become replacement characters; the rest of
    // the text reads as usual.
    return QString::fromUtf8(bytes);
}

void ApplyPresetText(QStringView text, batchObject& item)
{
    ReadPresetGeneralKeys(text, item);
    ReadPresetMetadataKeys(text, item);
    ReadPresetTrimmingKeys(text, item);
    ReadPresetAdvancedKeys(text, item);
    ReadPresetVideoKeys(text, item);
    ReadPresetAudioKeys(text, item);
    ReadPresetSubtitleKeys(text, item);
    ReadPresetFilterKeys(text, item);
}

bool LoadPreset(const QString& presetName, Integer source)
{
    if (source != 0 && source != 1)
        return false;
    const std::optional<QString> text = readPresetFile(presetFilePath(presetName, source));
    if (!text) {
        if (source == 1)
            ResetCurrentChoiceToDefault();
        return false;
    }
    CurrentEncodeLoadMethode = source;
    ApplyPresetText(*text, requireObject(BatchItems.at(SelectedBatchIndex), "no item"));
    return true;
}

} // namespace kestrova
