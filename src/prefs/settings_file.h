#pragma once

// The settings file "kestrova5.ini" in the per-user folder.
//
// The file is read and written as raw UTF-8 bytes in the key-line form of
// prefs/key_lines.h, with the entries in a fixed order (the reader finds an
// entry only after the entries it has already read). Besides prefs() it
// keeps the window places (prefs/window_places.h), the current and
// watch-folder presets, the default destination folder, the subtitle
// extraction format and the known ffmpeg executables.

#include <QString>

namespace kestrova {

// Reads the settings file into the preferences and the module state (with
// LoadingSettings raised for the whole run). A missing file leaves the
// start-up defaults in place (and sizes the main window to the screen). A
// damaged, cut or non-UTF-8 file never stops the start: what could be read
// is kept, the rest keeps its value. Runs after the start-up choices
// (ApplyStartupChoices) and after the per-user folder has been created.
void LoadPreferences();

// Writes the settings file from the preferences and the module state, as a
// whole, atomically (the previous file stays whole when writing fails).
// Returns at once without writing while UnhandledExceptionOccurred,
// SavingSettings or SettingsWereReset is raised. Write errors are dropped.
void SavePreferences();

// Full path of the settings file.
QString settingsFilePath();

// The reset: deletes the settings file (a failed deletion is tried once
// more; std::runtime_error when the file is still there after that) and
// raises SettingsWereReset, so that nothing writes the file again in this run.
void ResetSettingsFile();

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
