#pragma once

// The keys of the program's windows: every window the application opens
// takes the keyboard focus (it is raised and made the active window as it
// shows), so that the keys the user presses next reach it and not the
// window behind it; and Escape closes a window that does nothing else with
// the key, as its close box does. Popups, tool tips and windows shown
// without activation are left alone.

class QWidget;

namespace kestrova {

// From now on, every window the application shows becomes the active
// window, and every one but `mainWindow` closes on an Escape it does not
// take itself. Installed once; later calls do nothing.
void followWindowKeys(const QWidget* mainWindow);

// Shows `window` in front; one already open behind another window comes to
// the front with the keys, as a window that opens does.
void showInFront(QWidget& window);

} // namespace kestrova
