#include "prefs/prefs_host.h"

namespace kestrova {

namespace {

PrefsHost g_quietHost;
PrefsHost* g_host = nullptr;

} // namespace

PrefsHost& prefsHost()
{
    return g_host ? *g_host : g_quietHost;
}

void setPrefsHost(PrefsHost* host)
{
    g_host = host;
}

} // namespace kestrova
