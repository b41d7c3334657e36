#pragma once

// The keyboard focus order of a window's controls made from a table.

#include <QWidget>

#include <span>

namespace kestrova {

// Per parent (page), the controls with a place in the focus order (`tabs`,
// one per control; negative for none) chained by that place; controls
// without focus and the others keep the order in which they were made.
void applyTabOrder(std::span<QWidget* const> controls, std::span<const int> tabs);

} // namespace kestrova
