#pragma once

// What the batch list view shows of the batch list beyond its items: the
// selected row, the row a drag is over, and the height of its rows. The
// windows read the selection from here; what they ask of the logic below
// them names its item.

#include "records/record_types.h"
#include "records/records_fwd.h"

namespace kestrova {

struct BatchListView {
    qint64 SelectedBatchIndex = -1; // -1 when none is selected
    qint64 DragOverRow = 0;
    qint64 BatchRowHeight = 180; // 180 large rows, 68 compact rows
};

// The program's one batch list view state (main thread); back to the first
// values with InitialiseModuleState.
BatchListView& batchListView();

// The item at batchListView().SelectedBatchIndex, null when none is selected:
// for the windows, which hand it on. The logic below them is given its item.
BatchItemPtr selectedItem();

} // namespace kestrova
