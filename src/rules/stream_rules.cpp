#include "rules/stream_rules.h"

#include "rules/rules_observer.h"

namespace kestrova {

void ApplyContainerAudioRules(const QString& container, bool restoreFromItem)
{
    tellFormatRulesObserver(QStringLiteral("ApplyContainerAudioRules"), container, restoreFromItem);
}

bool ApplyMOVVideoRules(const QString& codec, bool refill)
{
    tellFormatRulesObserver(QStringLiteral("ApplyMOVVideoRules"), codec, refill);
    return false;
}

} // namespace kestrova
