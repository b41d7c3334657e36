#pragma once

// The watch-folders window. One instance, created hidden on first use,
// shown without waiting for it.

#include "controls/single_window.h"

namespace kestrova {

class WindowWatchFolderNew : public SingleWindow<WindowWatchFolderNew> {
    Q_OBJECT
    friend class SingleWindow<WindowWatchFolderNew>;

private:
    WindowWatchFolderNew();
};

} // namespace kestrova
