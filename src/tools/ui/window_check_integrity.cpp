#include "tools/ui/window_check_integrity.h"

#include <QCloseEvent>

namespace kestrova {

namespace {
WindowCheckIntegrity* g_window = nullptr;
}

WindowCheckIntegrity& WindowCheckIntegrity::instance()
{
    if (!g_window)
        g_window = new WindowCheckIntegrity;
    return *g_window;
}

WindowCheckIntegrity* WindowCheckIntegrity::existing()
{
    return g_window;
}

WindowCheckIntegrity::WindowCheckIntegrity() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("WindowCheckIntegrity"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Check Integrity"));
    resize(600, 400);
}

WindowCheckIntegrity::~WindowCheckIntegrity()
{
    if (g_window == this)
        g_window = nullptr;
}

void WindowCheckIntegrity::closeEvent(QCloseEvent* event)
{
    hide();
    event->ignore();
}

} // namespace kestrova
