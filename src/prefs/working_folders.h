#pragma once

// The folders the program starts from: the default destination folder
// (kept in the settings file), the folder the Add Files dialog opens in
// and the one the audio filter window's file choosers open in. The
// start-up sets them (ApplyStartupChoices); each dialog keeps its last
// folder.

#include "records/record_types.h"

namespace kestrova {

struct WorkingFolders {
    File OutputPath;
    File AddFilesFolder;
    File AudioFilterFilesFolder;
};

// The program's one set of folders (main thread); back to none with
// InitialiseModuleState.
WorkingFolders& workingFolders();

} // namespace kestrova
