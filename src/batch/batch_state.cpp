#include "batch/batch_state.h"

#include "batch/batch_list.h"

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
