#pragma once

// What the batch list view shows of the batch list beyond its items: the
// selected row, the row a drag is over, and the height of its rows. The
// windows and the module routines that act on "the selected item" read the
// selection from here.

#include "records/record_types.h"

namespace kestrova {

struct BatchListView {
    Integer SelectedBatchIndex = -1; // -1 when none is selected
    Integer DragOverRow = 0;
    Integer BatchRowHeight = 180; // 180 large rows, 68 compact rows
};

// The program's one batch list view state (main thread); back to the first
// values with InitialiseModuleState.
BatchListView& batchListView();

} // namespace kestrova
