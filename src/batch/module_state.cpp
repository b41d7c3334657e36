#include "batch/module_state.h"

#include "batch/batch_list_view.h"
#include "batch/output_reservations.h"

namespace kestrova {

// Every module variable with its first value, in one list: the definitions
// and InitialiseModuleState both come from it.
#define KESTROVA_MODULE_STATE(X)                                                                                       \
    X(BatchList, BatchItems, {})                                                                                       \
    X(Boolean, LoadingSettings, false)                                                                                 \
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
    batchListView() = {};
    for (auto reset : registeredResets())
        reset();
    forgetOutputReservations();
}

bool AnyItemConvertingOrQueued()
{
    for (qint64 i = 0; i <= BatchItems.lastIndex(); ++i) {
        const batchObject& item = requireObject(BatchItems.at(i), "null batch item");
        if (item.IsConverting)
            return true;
        if (item.status == StatusQueued)
            return true;
    }
    return false;
}

} // namespace kestrova
