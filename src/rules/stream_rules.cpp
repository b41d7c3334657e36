#include "rules/stream_rules.h"

#include <vector>

namespace kestrova {

std::vector<StreamRulesCall>& streamRulesCalls()
{
    static std::vector<StreamRulesCall> calls;
    return calls;
}

void ApplyContainerAudioRules(const QString& container, bool restoreFromItem)
{
    streamRulesCalls().push_back({QStringLiteral("ApplyContainerAudioRules"), container, restoreFromItem});
}

bool ApplyMOVVideoRules(const QString& codec, bool refill)
{
    streamRulesCalls().push_back({QStringLiteral("ApplyMOVVideoRules"), codec, refill});
    return false;
}

} // namespace kestrova
