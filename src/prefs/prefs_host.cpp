/*
 * One file-local slot holds the host; prefsHost() reads it afresh on each call.
 */
#include "prefs/prefs_host.h"

#include "platform/installed.h"

namespace kestrova {

namespace {
platform::Installed<PrefsHost> g_installed;
} // namespace

PrefsHost& prefsHost()
{
    return g_installed.get();
}

void setPrefsHost(PrefsHost* host)
{
    g_installed.set(host);
}

} // namespace kestrova
