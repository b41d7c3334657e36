#include "prefs/preferences.h"

namespace kestrova {

Preferences& prefs()
{
    static Preferences instance;
    return instance;
}

} // namespace kestrova
