#include "prefs/user_preset_menu.h"

#include "batch/module_state.h"

namespace kestrova {

UserPresetMenu& userPresetMenu()
{
    static UserPresetMenu menu;
    return menu;
}

static const ModuleStateReset resetUserPresetMenu([] { userPresetMenu() = {}; });

} // namespace kestrova
