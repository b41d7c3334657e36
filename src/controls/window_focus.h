#pragma once

// Every window the application opens takes the keyboard focus: it is
// raised and made the active window as it shows, so that the keys the user
// presses next (Escape, Return) reach it and not the window behind it.
// Popups, tool tips and windows shown without activation are left alone.

namespace kestrova {

// From now on, every window the application shows becomes the active
// window. Installed once; later calls do nothing.
void activateShownWindows();

} // namespace kestrova
