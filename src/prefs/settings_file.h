#pragma once

// The settings file "kestrova5.ini" in the per-user folder.
//
// The file is read and written as raw UTF-8 bytes in the key-line form of
// prefs/key_lines.h, with the entries in a fixed order (the reader finds an
// entry only after the entries it has already read). Besides prefs() it
// keeps the window places (prefs/window_places.h), the current and
// watch-folder presets, the default destination folder, the subtitle
// extraction format and the known ffmpeg executables.

#include "records/record_types.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kestrova {

// The guards of the settings writer: raised while it writes, after the
// settings were reset, after an unhandled exception, and when a settings
// file that could not be read whole could not be copied aside either (the
// last three are never lowered once raised).
struct SettingsGuards {
    bool SavingSettings = false;
    bool SettingsWereReset = false;
    bool UnhandledExceptionOccurred = false;
    bool DamagedFileNotKept = false;
};
// The program's one set (main thread); back to the first values with
// InitialiseModuleState.
SettingsGuards& settingsGuards();

// Reads the settings file into the preferences and the module state (with
// LoadingSettings raised for the whole run). A missing file leaves the
// start-up defaults in place (and sizes the main window to the screen). A
// damaged, cut or non-UTF-8 file never stops the start: what could be read
// is kept, the rest keeps its value. An entry longer than a setting can be
// is left out by itself (the entries after it are read). A file that could
// not be read whole is copied beside itself through the checked save
// ("kestrova5.ini.<date-time>.damaged", once per content), and the user is
// told once, through the host, what was not read and where the copy is;
// when no copy can be made, DamagedFileNotKept keeps the file as it is.
// Runs after the start-up choices (ApplyStartupChoices) and after the
// per-user folder has been created.
void LoadPreferences();

// Who tells the user that the settings file could not be saved.
enum class SaveFailureNotice {
    Host,   // prefsHost().showMessage, once until the file is saved again
    Caller, // the caller, with the message returned (the quit, which cannot wait)
};

// Writes the settings file from the preferences and the module state, as a
// whole, atomically (the previous file stays byte for byte what it was when
// writing fails). Returns at once without writing while
// UnhandledExceptionOccurred, SavingSettings, SettingsWereReset or
// DamagedFileNotKept is raised.
// Another program on the same per-user folder may have written the file
// since this one read or wrote it: then only the entries whose values this
// program changed since are written over it, and every other entry keeps
// what that program wrote. A file changed so that it holds no whole
// settings text is written over as a whole, but where it is a link (the
// file it leads to would take the settings): that save is refused.
// A failure gives the message naming the file and the reason, told as
// `notice` says; nullopt when the file was saved or not written.
std::optional<QString> SavePreferences(SaveFailureNotice notice = SaveFailureNotice::Host);

// A value the settings file keeps changed: the file is saved a moment later
// (kSettingsSaveDelayMs), with every change made meanwhile, so that typing
// into a field saves once and never holds the window. A failure is told once
// through the host, as SavePreferences tells it. Without an application
// object the file is saved at once.
void saveSettingsSoon();
inline constexpr int kSettingsSaveDelayMs = 300;
// True while a save asked for by saveSettingsSoon() is still to come.
bool settingsSavePending();

// Removes what a save killed before its rename left in the per-user folder
// (the temporary "kestrova5.ini.XXXXXX" and those of presets, the
// saved-preset list and the watch-folder files). Run at the start, before
// the settings are read. Returns the paths removed.
QStringList removeStaleUserSaveTemporaries();

// Full path of the settings file.
QString settingsFilePath();

// The reset: deletes the settings file (a failed deletion is tried once
// more; std::runtime_error when the file is still there after that) and
// raises SettingsWereReset, so that nothing writes the file again in this run.
void resetSettingsFile();

// The user's desktop folder, or the home folder where there is no desktop
// folder: the default destination folder.
QString defaultOutputFolderPath();

// A name that may stand alone as a file or folder name inside a folder: not
// empty, not "." or "..", no "/" or "\", no control characters.
bool isPlainFileName(const QString& name);
// A text that may become part of a file name: no "/" or "\", no control
// characters (may be empty).
bool isSafeNamePart(const QString& text);

} // namespace kestrova
