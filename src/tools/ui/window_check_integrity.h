#pragma once

// The integrity check of the selected item's source file. One instance,
// created on first use. Not built yet: the check itself; only the window is
// here.

#include "controls/single_window.h"

namespace kestrova {

class WindowCheckIntegrity : public SingleWindow<WindowCheckIntegrity> {
    Q_OBJECT
    friend class SingleWindow<WindowCheckIntegrity>;

private:
    WindowCheckIntegrity();
};

} // namespace kestrova
