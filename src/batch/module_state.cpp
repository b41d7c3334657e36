#include "batch/module_state.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/flag_scope.h"
#include "batch/output_reservations.h"

namespace kestrova {

// Every module variable with its first value, in one list: the definitions
// and InitialiseModuleState both come from it.
#define KESTROVA_MODULE_STATE(X)                                                                                       \
    X(Boolean, CommandLineEditCancelled, false)                                                                        \
    X(String, AspectRatioText, {})

#define KESTROVA_STATE_DEFINE(Type, Name, First) Type Name = First;
#define KESTROVA_STATE_RESET(Type, Name, First)                                                                        \
    {                                                                                                                  \
        Type fresh = First;                                                                                            \
        Name = std::move(fresh);                                                                                       \
    }

KESTROVA_MODULE_STATE(KESTROVA_STATE_DEFINE)

static std::vector<void (*)()>& registeredResets()
{
    static std::vector<void (*)()> resets;
    return resets;
}

ModuleStateReset::ModuleStateReset(void (*reset)())
{
    registeredResets().push_back(reset);
}

void InitialiseModuleState()
{
    KESTROVA_MODULE_STATE(KESTROVA_STATE_RESET)
    BatchItems = BatchList{};
    LoadingSettings = false;
    batchListView() = {};
    for (auto reset : registeredResets())
        reset();
    forgetOutputReservations();
}

} // namespace kestrova
