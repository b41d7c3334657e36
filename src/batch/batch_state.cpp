#include "batch/batch_state.h"

#include "batch/batch_list.h"
#include "records/batch_item.h"

namespace kestrova {

// The tests only read the items, so the list stays as it is during the walk.
template <class Test>
static bool anyItem(Test test)
{
    for (const BatchItemPtr& item : BatchItems) {
        if (test(requireObject(item, "null batch item")))
            return true;
    }
    return false;
}

bool AnyItemQueued()
{
    return anyItem([](const BatchItem& item) { return item.status == StatusQueued; });
}

bool AnyItemConverting()
{
    return anyItem([](const BatchItem& item) { return item.IsConverting; });
}

bool AnyItemConvertingOrQueued()
{
    for (const BatchItemPtr& handle : BatchItems) {
        const BatchItem& item = requireObject(handle, "null batch item");
        if (item.IsConverting)
            return true;
        if (item.status == StatusQueued)
            return true;
    }
    return false;
}

} // namespace kestrova
