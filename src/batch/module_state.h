#pragma once

// The program's shared working state. Windows, timers, module routines and
// job controllers read and write these variables directly; all of them run
// on the main thread.

#include "batch/batch_list.h"
#include "records/records.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace kestrova {

// The batch list (its selection: batch/batch_list_view.h)
extern BatchList BatchItems;

// Editing state and the loading flag
extern Boolean LoadingSettings;
extern Integer SelectedAudioStreamIndex;
extern Integer CurrentFilterIndex;
extern Integer SelectedSubtitleIndex;
extern Integer AdvancedSelectedGroup;

// The choice given to new items, and to files from watch folders
extern String CurrentEncodeContainer;
extern String CurrentEncodePreset;
extern String CurrentEncodePresetName;
extern Integer CurrentEncodeLoadMethode; // 0 user preset, 1 built-in preset
extern String WatchFolderEncodeContainer;
extern String WatchFolderEncodepreset;
extern String WatchFolderEncodepresetName;
extern Integer WatchFolderEncodeLoadMethode;
extern Boolean ImportFromWatchFolder;

// Folders
extern File OutputPath;
extern File AddFilesFolder;
extern File AudioFilterFilesFolder;

// Import list
extern std::vector<File> FilesToImport;
extern String DropExtensions;

// User presets
extern QStringList UserPresetNames;
extern Integer UserPresetFolderCount;

// Other shared variables
extern QStringList SearchDataBase;
extern Integer ExtractSubtitlesFormat;

// The remembered item settings of the last import that began with an item
// selected; null until then.
extern BatchItemPtr SettingsHolder;

// The built-in default output choice.
inline constexpr const char* DefaultEncodeContainer = "MOV";
inline constexpr const char* DefaultEncodePreset = "MOV Container [.mov]";
inline constexpr Integer DefaultEncodeLoadMethode = 1;

// The module initialisers: empty arrays, the few non-zero first values, and
// every other variable at its type's zero. Runs once before the application
// object exists (tests call it to start from a clean state).
void InitialiseModuleState();

// Shared state kept by its owner elsewhere registers how it goes back to its
// first values; InitialiseModuleState runs every registered reset. Define one
// at namespace scope beside the state's accessor, so that any program using
// the state links the reset with it.
struct ModuleStateReset {
    explicit ModuleStateReset(void (*reset)());
};

// The start-up part: the default output choice (also for the watch folders),
// no selection, and the default folders (desktop, home, desktop).
void ApplyStartupChoices();

// Puts the built-in "MOV" choice into the four current-preset variables.
void ResetCurrentChoiceToDefault();

// True when some item is converting or waiting to be converted: an item whose
// IsConverting is True, or whose status is 1 (queued).
bool AnyItemConvertingOrQueued();

} // namespace kestrova
