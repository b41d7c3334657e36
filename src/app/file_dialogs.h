#pragma once

// File dialogs set up from a file-type filter text (file_types.h).

#include <QString>

class QFileDialog;

namespace kestrova {

// Gives `dialog` one name filter per type of the filter text. When the text
// names the executable type, the dialog lists executable files only (and
// folders to move through); the desktop's own dialog cannot be told so, so
// Qt's dialog is used for it.
void applyFileTypeFilter(QFileDialog& dialog, const QString& filterText);

} // namespace kestrova
