#include "rules/container_rules.h"

namespace kestrova {

bool ApplyContainerRules(const QString&, bool)
{
    return false;
}

void ApplyAudioOnlyFormatRules(const QString&)
{
}

} // namespace kestrova
