#include "rules/rules_host.h"

namespace kestrova {

namespace {

RulesHost g_none;
RulesHost* g_host = &g_none;

} // namespace

RulesHost& rulesHost()
{
    return *g_host;
}

void setRulesHost(RulesHost* host)
{
    g_host = host ? host : &g_none;
}

} // namespace kestrova
