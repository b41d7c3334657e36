#pragma once

// What the running jobs share with the windows that start them: the left
// pane's busy flag (a merge, ISO or image-sequence job holds it) and the
// progress bar's maximum of the merge and ISO windows.

#include <QtGlobal>

namespace kestrova {

struct RunningJobState {
    bool LeftPaneBusy = false;
    qint64 ProgressMaximum = 0;
};
// The program's one set (main thread); back to the first values with
// InitialiseModuleState.
RunningJobState& runningJobState();

} // namespace kestrova
