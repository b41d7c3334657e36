#include "batch/batch_list_view.h"

namespace kestrova {

BatchListView& batchListView()
{
    static BatchListView view;
    return view;
}

} // namespace kestrova
