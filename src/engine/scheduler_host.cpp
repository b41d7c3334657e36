/*
 * Keeps one pointer to the installed host; while it is null, callers get a static default object
 * and need no null check.
 */
#include "engine/scheduler_host.h"

namespace kestrova {

namespace {

SchedulerHost*& installedHost()
{
    static SchedulerHost* host = nullptr;
    return host;
}

} // namespace

SchedulerHost& schedulerHost()
{
    if (SchedulerHost* host = installedHost())
        return *host;
    static SchedulerHost quiet;
    return quiet;
}

void setSchedulerHost(SchedulerHost* host)
{
    installedHost() = host;
}

} // namespace kestrova
