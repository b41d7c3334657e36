#pragma once

// What the batch list view shows of the batch list beyond its items: the
// selected row, the row a drag is over, and the height of its rows. The
// windows and the module routines that act on "the selected item" read the
// selection from here.

#include "records/record_types.h"

namespace kestrova {

struct BatchListView {
    qint64 SelectedBatchIndex = -1; // -1 when none is selected
    qint64 DragOverRow = 0;
    qint64 BatchRowHeight = 180; // 180 large rows, 68 compact rows
};

// The program's one batch list view state (main thread); back to the first
// values with InitialiseModuleState.
BatchListView& batchListView();

} // namespace kestrova
