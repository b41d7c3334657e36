#pragma once

// The integrity check of the selected item's source file. One instance,
// created on first use. So far only the window; the check itself comes with
// the window's own work.

#include "controls/single_window.h"

namespace kestrova {

class WindowCheckIntegrity : public SingleWindow<WindowCheckIntegrity> {
    Q_OBJECT
    friend class SingleWindow<WindowCheckIntegrity>;

private:
    WindowCheckIntegrity();
};

} // namespace kestrova
