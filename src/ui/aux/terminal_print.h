#pragma once

// Printing of the terminal output: the text laid out in the given font in
// lines 540 points wide, printed in blocks of up to 720 points, one block
// per page, each at the top left of the page's printable area.

#include <QString>

class QFont;
class QPagedPaintDevice;

namespace kestrova::aux {

inline constexpr double PrintLineWidthPoints = 540;
inline constexpr double PrintBlockHeightPoints = 720;

// The number of lines of each block (page) of `text`.
QList<int> printBlocks(const QString& text, const QFont& font);

// Prints `text` on `device` (a printer) and returns the pages printed; 0
// when the device could not be painted on.
int printTextOn(QPagedPaintDevice& device, const QString& text, const QFont& font);

} // namespace kestrova::aux
