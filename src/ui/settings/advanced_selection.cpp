/*
 * Keeps one selection object, made on first use, and registers its reset to defaults.
 */
#include "ui/settings/advanced_selection.h"

#include "batch/state_reset.h"

namespace kestrova {

AdvancedSelection& advancedSelection()
{
    static AdvancedSelection selection;
    return selection;
}

static const ModuleStateReset resetAdvancedSelection([] { advancedSelection() = {}; });

} // namespace kestrova
