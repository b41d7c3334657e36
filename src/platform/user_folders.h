#pragma once

#include "platform/desktop_services.h"

#include <QString>

namespace kestrova::platform {

// The per-user folder "Kestrova" in the user's data location (settings file,
// user presets). Not created by this call.
QString userDataFolder();
// Creates the per-user folder when missing; true when it exists afterwards.
bool ensureUserDataFolder();

// Folders installed beside the program.
QString programResourcesFolder(); // "Kestrova Resources"
QString programPresetsFolder();   // "Presets"

// Moves a file or folder to the trash (platform::trashService(), the
// desktop's unless a test installed a fake).
TrashMove moveToTrash(const QString& path);

} // namespace kestrova::platform
