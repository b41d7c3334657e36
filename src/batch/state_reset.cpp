/*
 * Collects reset functions as ModuleStateReset objects are constructed and runs them in
 * registration order, after the three direct resets and before forgetOutputReservations.
 */
#include "batch/state_reset.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/flag_scope.h"
#include "batch/output_reservations.h"

#include <vector>

namespace kestrova {

static std::vector<void (*)()>& registeredResets()
{
    // A function-local static is built on first use, so registrations from other source files'
    // namespace-scope objects find it ready.
    static std::vector<void (*)()> resets;
    return resets;
}

ModuleStateReset::ModuleStateReset(void (*reset)())
{
    registeredResets().push_back(reset);
}

void initialiseModuleState()
{
    BatchItems = BatchList{};
    LoadingSettings = false;
    batchListView() = {};
    for (auto reset : registeredResets())
        reset();
    forgetOutputReservations();
}

} // namespace kestrova
