#pragma once

// The left-pane button of the advanced settings window drawn as chosen: its
// number, 1 to 8 (the window's opening and the settings list choose 1 or 2).

#include "records/record_types.h"

namespace kestrova {

struct AdvancedSelection {
    qint64 AdvancedSelectedGroup = 0;
};

// The program's one advanced window selection (main thread); back to the
// first values with InitialiseModuleState.
AdvancedSelection& advancedSelection();

} // namespace kestrova
