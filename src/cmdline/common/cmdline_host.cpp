/*
 * Keeps the one installed host that cmdlineHost() hands out, and gives build messages a default
 * that logs them as Qt warnings, unquoted.
 */
#include "cmdline/common/cmdline_host.h"

#include "platform/installed.h"

#include <QDebug>

namespace kestrova {

void CmdlineHost::showBuildMessage(const QString& text)
{
    qWarning().noquote() << text;
}

namespace {
platform::Installed<CmdlineHost> g_installed;
} // namespace

CmdlineHost& cmdlineHost()
{
    return g_installed.get();
}

void setCmdlineHost(CmdlineHost* host)
{
    g_installed.set(host);
}

} // namespace kestrova
