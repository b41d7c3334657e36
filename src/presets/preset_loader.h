#pragma once

#include "records/records.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace kestrova {

// Reads the preset file presetName + ".prf" into the selected batch item:
// from the per-user folder (source 0) or from the "Presets" folder beside
// the program (source 1). Makes it the current preset. Returns true when the
// file was read.
//
// A file that cannot be found or read (or a name that is no plain file
// name) returns false: for source 0 nothing changes; for source 1 the
// current preset choice goes back to the built-in "MOV" default and the item
// keeps its values. Any other source returns false and changes nothing.
// The selected item must exist (OutOfBoundsException otherwise).
bool LoadPreset(const QString& presetName, Integer source);

// The preset file of a name in one of the two folders (an empty path for a
// name that is no plain file name or a source other than 0 and 1).
QString presetFilePath(const QString& presetName, Integer source);

// The whole text of a preset file, read as UTF-8; nullopt when the file
// cannot be opened or read, or is larger than any preset can be.
std::optional<QString> readPresetFile(const QString& path);

// Applies a preset text to an item, group by group in the loader's order:
// general, metadata, trimming, advanced, video, audio, subtitles, filters.
// Also sets CurrentEncodePreset, CurrentEncodePresetName and
// CurrentEncodeContainer from the text (not CurrentEncodeLoadMethode).
void ApplyPresetText(QStringView text, batchObject& item);

} // namespace kestrova
