#include "rules/container_rules.h"

#include "rules/rules_host.h"

namespace kestrova {

// The rules themselves are still to come; what they will set goes to the
// selected item, so the settings windows are pointed at it first.
bool ApplyContainerRules(const QString&, bool)
{
    rulesHost().aimAtSelectedItem();
    return false;
}

void ApplyAudioOnlyFormatRules(const QString&)
{
    rulesHost().aimAtSelectedItem();
}

} // namespace kestrova
