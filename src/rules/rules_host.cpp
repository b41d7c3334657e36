#include "rules/rules_host.h"

namespace kestrova {

namespace {

class NoWindows : public RulesHost {
public:
    void aimAtSelectedItem() override {}
    void setValue(const QString&, Integer) override {}
    QString selectedText(const QString&) override { return {}; }
    void setRows(const QString&, const QStringList&) override {}
};

NoWindows g_none;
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
