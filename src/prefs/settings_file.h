#pragma once

// The settings file "kestrova5.ini" in the per-user folder.

namespace kestrova {

// Reads the settings file into the preferences and the module state (with
// LoadingSettings raised for the whole run). A missing file leaves the
// start-up defaults in place.
void LoadPreferences();

// Writes the settings file from the preferences and the module state.
// Returns at once without writing while UnhandledExceptionOccurred,
// SavingSettings or SettingsWereReset is raised.
void SavePreferences();

} // namespace kestrova
