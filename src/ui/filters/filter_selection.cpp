/*
 * Keeps the one shared FilterSelection, built on first call and returned to index 0 by the
 * registered reset.
 */
#include "ui/filters/filter_selection.h"

#include "batch/state_reset.h"

namespace kestrova {

FilterSelection& filterSelection()
{
    static FilterSelection selection;
    return selection;
}

static const ModuleStateReset resetFilterSelection([] { filterSelection() = {}; });

} // namespace kestrova
