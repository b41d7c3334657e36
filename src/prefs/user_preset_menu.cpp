/*
 * Keeps the one preset menu listing, built on first use, and registers its reset.
 */
#include "prefs/user_preset_menu.h"

#include "batch/state_reset.h"

namespace kestrova {

UserPresetMenu& userPresetMenu()
{
    static UserPresetMenu menu;
    return menu;
}

static const ModuleStateReset resetUserPresetMenu([] { userPresetMenu() = {}; });

} // namespace kestrova
