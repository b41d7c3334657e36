/*
 * Keeps the one set of working folders and registers its reset to none.
 */
#include "prefs/working_folders.h"

#include "batch/state_reset.h"

namespace kestrova {

WorkingFolders& workingFolders()
{
    static WorkingFolders folders;
    return folders;
}

static const ModuleStateReset resetWorkingFolders([] { workingFolders() = {}; });

} // namespace kestrova
