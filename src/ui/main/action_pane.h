#pragma once

// Helpers of the main window's left action pane.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace kestrova {

// Where the merge and DVD windows go: centred on the main window's height
// and on the middle of the batch list (53 + half its width from the main
// window's left edge), each coordinate truncated toward zero.
QPoint pointOverBatchList(const QRect& mainWindow, int batchListWidth, const QSize& window);

} // namespace kestrova
