#pragma once

// Windows larger than the screen they open on. A window whose frame is
// taller or wider than the available area opens at the area's size: a
// window that can be resized takes the smaller size itself when its
// minimum size allows it; any other window (the fixed-size editors, a
// window whose minimum is larger than the area) shows its controls in a
// scroll area, laid out at their design size, so that every control can
// be scrolled to. A window that fits is left as it is.
//
// Once a window has had to scroll, its controls stay in the scroll area
// for its life (a later design size that fits shows no scroll bars); the
// controls keep their names, so a window finds them as before
// (findChild), and the edge locks of the window (anchors.h) follow the
// scroll area's content.

#include <QSize>

class QScrollArea;
class QWidget;

namespace kestrova {

// Fits a top-level window, as it opens, to the available area of its
// screen (availableAreaFor), its expected frame (title bar and borders)
// included. Nothing happens when it fits.
void fitToScreen(QWidget& window);

// The scroll area a window shows its controls in, or null for a window
// that never needed one.
QScrollArea* screenFitArea(const QWidget& window);

// The size the window's controls are laid out for: the window's own size,
// or, in a scroll area, its content's.
QSize designSizeOf(const QWidget& window);

// Gives a fitted window a new design size (a fixed window stays fixed at
// it); false for a window that has no scroll area, which the caller
// resizes itself.
bool setFittedDesignSize(QWidget& window, const QSize& size);

} // namespace kestrova
