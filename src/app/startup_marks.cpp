/*
 * Forwards each step name to the one installed hook, or drops it while none is installed.
 */
#include "app/startup_marks.h"

namespace kestrova {

namespace {
StartupMarkHook g_hook = nullptr;
}

void startupMark(const char* step)
{
    if (g_hook)
        g_hook(step);
}

void setStartupMarkHook(StartupMarkHook hook)
{
    g_hook = hook;
}

} // namespace kestrova
