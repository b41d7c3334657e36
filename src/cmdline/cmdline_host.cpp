/*
 * Holds the host in use as an unowned pointer, so an installed host must be replaced before it is
 * destroyed; without one, the quiet host logs build messages.
 */
#include "cmdline/cmdline_host.h"

#include <QDebug>

namespace kestrova {

namespace {

CmdlineHost g_quietHost;
CmdlineHost* g_host = nullptr;

} // namespace

void CmdlineHost::showBuildMessage(const QString& text)
{
    qWarning().noquote() << text;
}

CmdlineHost& cmdlineHost()
{
    return g_host ? *g_host : g_quietHost;
}

void setCmdlineHost(CmdlineHost* host)
{
    g_host = host;
}

} // namespace kestrova
