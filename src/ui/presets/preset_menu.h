#pragma once

#include <QtGlobal>

class QMenu;

namespace kestrova {

class ToolSettings;

// The presets menu of the selected item: "Containers/Format    ", a
// separator, "Common Presets", "Devices", "Audio Only", a separator and
// "User Presets" (the ".prf" files of the per-user folder, listed afresh).
// Pops up without waiting, its top-left corner at the screen point (x, y)
// when atPosition is true, else 2 pixels above the main window's top-left
// corner; the chosen entry is applied to the selected item when it is
// triggered (ui/presets/preset_apply.h). Entries whose encoder this ffmpeg
// lacks are shown disabled. Returns the open menu; null, showing nothing,
// when no item is selected.
// With `tool`, the menu chooses a tool's own format: the chosen entry is
// applied to the tool's settings, lent to their item for it (which is then
// the selected one), and is no choice for new items.
QMenu* ShowPresetMenu(bool atPosition, qint64 x, qint64 y, ToolSettings* tool = nullptr);

} // namespace kestrova
