#include "rules/container_rules.h"

#include "rules/rules_observer.h"

namespace kestrova {

bool ApplyContainerRules(const QString& container, bool restoreStoredCodecs)
{
    tellFormatRulesObserver(QStringLiteral("ApplyContainerRules"), container, restoreStoredCodecs);
    return false;
}

void ApplyAudioOnlyFormatRules(const QString& format)
{
    tellFormatRulesObserver(QStringLiteral("ApplyAudioOnlyFormatRules"), format, false);
}

} // namespace kestrova
