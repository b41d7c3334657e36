#include "prefs/settings_file.h"

namespace kestrova {

// Placeholder until the settings file reader and writer are written.
void LoadPreferences() {}
void SavePreferences() {}

} // namespace kestrova
