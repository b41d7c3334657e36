#pragma once

#include "records/records_fwd.h"

#include <QString>

namespace kestrova {

// The whole preset text of an item: header, general, metadata and trimming
// entries, the advanced, video and audio sections, the subtitle entries,
// the filter section and the footer, each entry ended by CR. The file holds
// this text and one line end after it.
QString buildPresetText(const BatchItem& item);

// Saves the item as the user preset `name` in the
// per-user folder: the file is the name without ":", "/" and "\" (and
// without control characters) followed by ".prf". The file is replaced in
// one step, so a failed save leaves an earlier preset of that name whole.
// The checksum of every file written is recorded (presets/preset_trust.h).
//
// Returns false, doing nothing, while settingsGuards().SavingSettings is raised (a settings
// or preset write is under way); true otherwise, also when the file could
// not be written: that case is told to the user through the preset message
// sink ("Could not write plist file!" with the file's name and the reason, or "You do not have the permission
// to write the plist file" when the target cannot be written). A null item
// raises NilObjectException before anything is written. *written, when
// given, tells whether the file was written.
bool SavePreset(const QString& name, const BatchItemPtr& item, bool* written = nullptr);

// Messages of the saver.
inline constexpr const char* PresetWriteFailedMessage = "Could not write plist file!";
inline constexpr const char* PresetNoPermissionMessage = "You do not have the permission to write the plist file";
inline constexpr const char* PresetBadNameMessage = "This name cannot be used for a preset file.";

} // namespace kestrova
