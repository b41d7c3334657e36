/*
 * Holds one shared state, built on first use and overwritten with fresh values by the registered
 * reset.
 */
#include "engine/running_job_state.h"

#include "batch/state_reset.h"

namespace kestrova {

RunningJobState& runningJobState()
{
    static RunningJobState state;
    return state;
}

static const ModuleStateReset resetRunningJobState([] { runningJobState() = {}; });

} // namespace kestrova
