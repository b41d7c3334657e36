/*
 * Passes message boxes on to the dialogs in use.
 */
#include "app/messages.h"

#include "app/dialogs.h"

namespace kestrova {

void showMessageBox(const QString& message, const QString& explanation, QWidget* parent)
{
    dialogs().message(parent, message, explanation);
}

} // namespace kestrova
