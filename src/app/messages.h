#pragma once

// Message dialogs of the program, through the dialogs in use
// (app/dialogs.h), so that tests read what would be shown.

#include <QString>

class QWidget;

namespace kestrova {

// Shows a modal message: `message` in bold, `explanation` below it (may be
// empty).
void showMessageBox(const QString& message, const QString& explanation = {}, QWidget* parent = nullptr);

} // namespace kestrova
