/*
 * Holds the editing selection and registers its reset, which InitialiseModuleState runs.
 */
#include "batch/editing_selection.h"

#include "batch/state_reset.h"

namespace kestrova {

EditingSelection& editingSelection()
{
    static EditingSelection selection;
    return selection;
}

static const ModuleStateReset resetEditingSelection([] { editingSelection() = {}; });

} // namespace kestrova
