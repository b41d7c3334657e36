#pragma once

// The fixed rows of the settings windows' lists that the format rules
// select by row and whose handlers store the row's text: the windows are
// built with them, and the rules' values store the same texts without a
// window. Items and presets keep the chosen row's text, so the order never
// changes.

#include <span>

namespace kestrova::control_rows {

// 91 rows, "Default" first; row 21 ("YUYV422") stands between "UYVY422"
// and "ARGB".
std::span<const char* const> pixelFormatRows();
// The DVD/VCD target types, "Disable" first.
std::span<const char* const> targetTypeRows();
// The animated GIF loop counts, "Indefinitely" and "No loop" first.
std::span<const char* const> gifLoopRows();

} // namespace kestrova::control_rows
