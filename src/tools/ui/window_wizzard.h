#pragma once

// The add-file wizard (passthru and subtitle choices for the selected item).

namespace kestrova {

class WindowWizzard {
public:
    // Prepares the wizard for the selected item and shows it modally; the
    // choices go into the item. True when it was shown. So far the wizard
    // has nothing to offer and shows nothing (it comes with its own work).
    static bool InitialiseWizard(bool fromBatchList);
};

} // namespace kestrova
