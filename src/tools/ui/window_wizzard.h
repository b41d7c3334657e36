#pragma once

// The add-file wizard (passthru and subtitle choices for the selected item).

namespace kestrova {

class WindowWizzard {
public:
    // Prepares the wizard for the selected item and shows it modally; the
    // choices go into the item. True when it was shown. Not built yet: the
    // wizard's choices; it has nothing to offer and shows nothing.
    static bool InitialiseWizard(bool fromBatchList);
};

} // namespace kestrova
