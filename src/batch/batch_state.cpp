#include "batch/batch_state.h"

#include "batch/module_state.h"

namespace kestrova {

// The last index is read afresh before each item, so the walk always stops at
// the list's current end.
template <class Test>
static bool anyItem(Test test)
{
    for (qint64 i = 0; i <= BatchItems.lastIndex(); ++i) {
        if (test(requireObject(BatchItems.at(i), "null batch item")))
            return true;
    }
    return false;
}

bool AnyItemQueued()
{
    return anyItem([](const batchObject& item) { return item.status == StatusQueued; });
}

bool AnyItemConverting()
{
    return anyItem([](const batchObject& item) { return item.IsConverting; });
}

} // namespace kestrova
