/*
 * A single notifier, built on first use, carries the change signal to whatever is connected.
 */
#include "prefs/preferences_notifier.h"

namespace kestrova {

PreferencesNotifier& preferencesNotifier()
{
    static PreferencesNotifier notifier;
    return notifier;
}

void notifyPreferencesChanged()
{
    emit preferencesNotifier().preferencesChanged();
}

} // namespace kestrova
