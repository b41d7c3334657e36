/*
 * Writes an item as a preset text and stores it as a file in the user's folder. SavePreset raises
 * the shared saving flag, builds the text, then checks name, folder and target in turn; a failed
 * check shows a message and ends the save with nothing written. After a successful write the same
 * bytes go to recordSavedPreset, so that a later load can recognise the file.
 */
#include "presets/preset_saver.h"

#include "platform/checked_save.h"
#include "platform/user_folders.h"
#include "prefs/settings_file.h"
#include "presets/preset_format.h"
#include "presets/preset_messages.h"
#include "presets/preset_sections.h"
#include "presets/preset_trust.h"
#include "records/batch_item.h"

#include <QDir>
#include <QFileInfo>

namespace kestrova {

namespace {

// Raises settingsGuards().SavingSettings for the time of a save, and lowers it however the
// save ends.
class SavingGuard {
public:
    // The destructor lowers the flag without looking at what it was before, so a guard may be made
    // only while the flag is down. SavePreset tests the flag first for this reason.
    SavingGuard() { settingsGuards().SavingSettings = true; }
    ~SavingGuard() { settingsGuards().SavingSettings = false; }
    // A copy would lower the flag at its own end, while the save was still running.
    SavingGuard(const SavingGuard&) = delete;
    SavingGuard& operator=(const SavingGuard&) = delete;
};

} // namespace

QString buildPresetText(const BatchItem& item)
{
    QString text = presets::presetHeader();
    text += writePresetGeneralKeys(item);
    text += writePresetMetadataCount(item);
    text += writePresetTagDateKey(item);
    text += writePresetMetadataKeys(item);
    text += writePresetTrimmingKeys(item);
    text += WritePresetAdvancedKeys(item);
    text += WritePresetVideoKeys(item);
    text += WritePresetAudioKeys(item);
    text += writePresetSubtitleKeys(item);
    text += WritePresetFilterKeys(item);
    text += presets::presetFooter();
    return text;
}

bool SavePreset(const QString& name, const BatchItemPtr& item, bool* written)
{
    if (written)
        *written = false;
    if (settingsGuards().SavingSettings)
        return false;
    SavingGuard guard;

    // The text is complete before any file is touched, so an exception from a null item or record
    // leaves the disk as it was, and the guard still lowers the flag.
    const QString text = buildPresetText(requireObject(item, "no item"));

    const QString fileName = presets::presetFileNameForSave(name);
    if (fileName.isEmpty()) {
        showPresetMessage(QString::fromLatin1(PresetBadNameMessage));
        return true;
    }
    const QString folder = platform::userDataFolder();
    if (!QFileInfo(folder).isDir()) {
        showPresetMessage(QString::fromLatin1(PresetWriteFailedMessage));
        return true;
    }
    const QString target = folder + QLatin1Char('/') + fileName;
    const QFileInfo targetInfo(target);
    // An existing target must be a writable plain file, so a folder that bears the preset's name
    // is refused; for a new file the folder itself must be writable.
    const bool writable =
        targetInfo.exists() ? targetInfo.isWritable() && targetInfo.isFile() : QFileInfo(folder).isWritable();
    if (!writable) {
        // A read-only preset stays as it is.
        showPresetMessage(QString::fromLatin1(PresetNoPermissionMessage));
        return true;
    }

    // The line end belongs to the bytes that are hashed as well as to those written. A checksum of
    // the text alone would not match the file when it is read back.
    const QByteArray bytes = text.toUtf8() + '\n';
    if (const std::optional<QString> reason = platform::saveFile(target, bytes)) {
        showPresetMessage(QString::fromLatin1(PresetWriteFailedMessage) + QStringLiteral("\n\n")
                          + platform::saveFailureMessage(target, *reason));
        return true;
    }
    // A preset of our own loads again with its own ffmpeg options unasked.
    // Should the list not be written, the next load merely asks.
    presets::recordSavedPreset(fileName, bytes);
    if (written)
        *written = true;
    return true;
}

} // namespace kestrova
