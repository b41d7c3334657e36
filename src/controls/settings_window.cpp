/*
 * Supplies the window behaviour the settings editors share: flags, background, stacking and first
 * position. Asking for the flags, which happens while a window is being constructed, also starts
 * the watch for aboutToQuit; from then on programQuitting decides whether a close hides the window
 * or lets it go.
 */
#include "controls/settings_window.h"

#include "app/ui_services.h"

#include <QApplication>
#include <QScreen>
#include <QWindow>

namespace kestrova::settings_window_detail {

namespace {

bool s_quitting = false;

void watchQuit()
{
    static bool watching = false;
    if (watching || !QCoreApplication::instance())
        return;
    watching = true;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { s_quitting = true; });
}

} // namespace

Qt::WindowFlags editorFlags()
{
    watchQuit();
    return Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
}

void applyBackground(QWidget* window)
{
    applySecondaryWindowBackground(window);
}

void keepInFront(QWidget* window)
{
    QWindow* handle = window->windowHandle();
    // A widget has no window handle until its native window exists, so nothing happens before
    // that; a transient parent already set is kept.
    if (!handle || handle->transientParent())
        return;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top != window && top->objectName() == QLatin1String("MainWindow") && top->windowHandle()) {
            handle->setTransientParent(top->windowHandle());
            return;
        }
    }
}

void placeFirstTime(QWidget* window)
{
    if (window->testAttribute(Qt::WA_Moved))
        return;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
}

bool programQuitting()
{
    return s_quitting || QCoreApplication::closingDown();
}

} // namespace kestrova::settings_window_detail
