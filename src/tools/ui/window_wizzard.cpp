/*
 * Ignores its argument and returns false, touching no item.
 */
#include "tools/ui/window_wizzard.h"

namespace kestrova {

bool WindowWizzard::InitialiseWizard(bool)
{
    return false;
}

} // namespace kestrova
