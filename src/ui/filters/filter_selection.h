#pragma once

// The filter entry of the selected item that both filter windows edit: the
// settings list and the add-filter menu choose it, the filter loader fills
// the windows from it, and every change is stored into it.

#include "records/record_types.h"

namespace kestrova {

struct FilterSelection {
    qint64 CurrentFilterIndex = 0;
};

// The program's one filter selection (main thread); back to the first
// values with InitialiseModuleState.
FilterSelection& filterSelection();

} // namespace kestrova
