#pragma once

// Keeps every top-level window the application shows within the available
// area of its screen (screen_geometry.h), fitting it first when it is
// larger than the area (screen_fit.h).

class QWidget;

namespace kestrova {

// Whether a widget is one of the program's windows (a top-level window,
// dialog or tool window), not a popup, a tool tip, a splash screen or a
// child widget.
bool isPlacedWindow(const QWidget& widget);

// Fits a top-level window to the available area of its screen
// (fitToScreen), then moves it so that its expected frame lies within the
// area. Popups, tool tips and child widgets are left where they are.
void keepOnScreen(QWidget& window);
// From now on, every top-level window the application shows is kept on its
// screen (keepOnScreen at each show). Installed once; later calls do
// nothing.
void keepWindowsOnScreen();

// Gives a window a new size. A window of fixed size (the settings editors,
// which the user cannot resize) stays fixed at the new size; a shown window
// is fitted to its screen again (screen_fit.h), and one whose controls are
// in a scroll area lays them out at the new size there.
void resizeWindow(QWidget& window, int width, int height);

} // namespace kestrova
