/*
 * Keeps the view state in a function-local static and looks up the selected item from it.
 */
#include "batch/batch_list_view.h"

#include "batch/batch_list.h"

namespace kestrova {

BatchListView& batchListView()
{
    static BatchListView view;
    return view;
}

// An index past the end of the list gives null too, just like -1.
BatchItemPtr selectedItem()
{
    return BatchItems.isValidIndex(batchListView().SelectedBatchIndex)
        ? BatchItems.at(batchListView().SelectedBatchIndex)
        : nullptr;
}

} // namespace kestrova
