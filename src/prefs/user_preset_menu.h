#pragma once

// What the preset menu last listed of the user presets: their names, in
// the menu's order, and their number. The preferences window's preset list
// sets the number back to 0 when it deletes a preset file.

#include "records/record_types.h"

#include <QStringList>

namespace kestrova {

struct UserPresetMenu {
    QStringList UserPresetNames;
    qint64 UserPresetFolderCount = 0;
};

// The program's one listing (main thread); back to empty with
// InitialiseModuleState.
UserPresetMenu& userPresetMenu();

} // namespace kestrova
