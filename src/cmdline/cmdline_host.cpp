#include "cmdline/cmdline_host.h"

namespace kestrova {

namespace {

CmdlineHost g_quietHost;
CmdlineHost* g_host = nullptr;

} // namespace

CmdlineHost& cmdlineHost()
{
    return g_host ? *g_host : g_quietHost;
}

void setCmdlineHost(CmdlineHost* host)
{
    g_host = host;
}

} // namespace kestrova
