#pragma once

// The output choice given to new items (container, preset text, preset name
// and where the preset comes from) and the one given to files that the
// watch folders send to the batch. The settings file stores both. The
// choice for new items is the user's: the start-up, the settings file and
// a pick in the presets menu set it, never a load the program makes for
// its own ends; the watch-folder window sets the folders' one.

#include "records/record_types.h"

namespace kestrova {

// Where a choice's preset is loaded from; its number is the load method
// the settings and the items keep.
enum class PresetSource : qint64 { UserPreset = 0, BuiltInPreset = 1 };

struct OutputChoices {
    QString CurrentEncodeContainer;
    QString CurrentEncodePreset;
    QString CurrentEncodePresetName;
    qint64 CurrentEncodeLoadMethode = 0; // 0 user preset, 1 built-in preset
    QString WatchFolderEncodeContainer;
    QString WatchFolderEncodepreset;
    QString WatchFolderEncodepresetName;
    qint64 WatchFolderEncodeLoadMethode = 0;
};

// The program's one set of output choices (main thread); back to the first
// values (all empty) with InitialiseModuleState.
OutputChoices& outputChoices();

// The built-in default output choice.
inline constexpr const char* DefaultEncodeContainer = "MOV";
inline constexpr const char* DefaultEncodePreset = "MOV Container [.mov]";
inline constexpr qint64 DefaultEncodeLoadMethode = 1;

// Puts the built-in "MOV" choice into the four current-preset members.
void resetCurrentChoiceToDefault();

// The start-up part: the default output choice (also for the watch folders),
// no selection, and the default folders (desktop, home, desktop).
void applyStartupChoices();

} // namespace kestrova
