#pragma once

// Where windows go on the screen. Every window's first and restored place
// is kept within the available area of the screen it opens on
// (QScreen::availableGeometry: without the panels), its title bar
// included; these answer where that area and a window's frame are.

#include <QRect>

class QWidget;

namespace kestrova {

// Where a window frame goes within an area: moved, never resized, until
// it lies inside; a frame wider or taller than the area is put at the
// area's left or top edge, so that its title bar and its top row show.
QRect placedWithin(const QRect& frame, const QRect& area);
// The frame a top-level window has or will have once the window manager
// has framed it: its real frame once shown and framed, before that its
// geometry with a title bar and borders as the desktop's style draws them.
QRect expectedFrame(const QWidget& window);
// The available area of the screen the window opens on: the one holding
// the middle of its frame, else its parent's, else the primary screen.
QRect availableAreaFor(const QWidget& window);
// The available area that availableAreaFor answers (tests give a small
// screen); an empty rectangle puts the screens' own back.
void setAvailableAreaForTesting(const QRect& area);

} // namespace kestrova
