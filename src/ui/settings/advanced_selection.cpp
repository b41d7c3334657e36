#include "ui/settings/advanced_selection.h"

#include "batch/module_state.h"

namespace kestrova {

AdvancedSelection& advancedSelection()
{
    static AdvancedSelection selection;
    return selection;
}

static const ModuleStateReset resetAdvancedSelection([] { advancedSelection() = {}; });

} // namespace kestrova
