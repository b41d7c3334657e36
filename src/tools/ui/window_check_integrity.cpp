/*
 * Builds the bare integrity window, which does not keep the application running once the other
 * windows are closed.
 */
#include "tools/ui/window_check_integrity.h"

namespace kestrova {

WindowCheckIntegrity::WindowCheckIntegrity()
{
    setObjectName(QStringLiteral("WindowCheckIntegrity"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Check Integrity"));
    resize(600, 400);
}

} // namespace kestrova
