/*
 * Holds one global pointer to an observer and forwards each reported rule call to it, dropping
 * calls when none is set.
 */
#include "rules/rules_observer.h"

namespace kestrova {

namespace {

FormatRulesObserver* g_observer = nullptr;

} // namespace

void setFormatRulesObserverForTesting(FormatRulesObserver* observer)
{
    g_observer = observer;
}

void tellFormatRulesObserver(const QString& rule, const QString& argument, bool flag)
{
    if (g_observer)
        g_observer->ruleCalled(rule, argument, flag);
}

} // namespace kestrova
