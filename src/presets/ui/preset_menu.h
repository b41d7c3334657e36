#pragma once

#include <QtGlobal>

class QMenu;

namespace kestrova {

// The presets menu: the built-in presets (the "Presets" folder beside the
// program) and the user presets (the per-user folder). Pops up at the
// screen point (x, y) when atPosition is true, without waiting; the chosen
// preset is loaded into the selected item. Returns the menu (null when
// none was shown).
QMenu* ShowPresetMenu(bool atPosition, qint64 x, qint64 y);

} // namespace kestrova
