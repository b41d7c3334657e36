#include "batch/program_end.h"

#include "batch/state_reset.h"

#include <atomic>

namespace kestrova {

namespace {

// Read by the file work beside the window as well.
std::atomic<bool> g_ending{false};

const ModuleStateReset resetProgramEnd([] { g_ending = false; });

} // namespace

bool programIsEnding()
{
    return g_ending;
}

void markProgramEnding()
{
    g_ending = true;
}

} // namespace kestrova
