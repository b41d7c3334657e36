/*
 * Holds the host through which secondary windows reach the main window, and supplies the default
 * quit request.
 */
#include "app/main_window_host.h"

#include "platform/installed.h"

#include <QCoreApplication>

namespace kestrova {

void MainWindowHost::requestQuit()
{
    // Queued, so the quit runs from the event loop after the current event.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

namespace {
platform::Installed<MainWindowHost> g_installed;
} // namespace

MainWindowHost& mainWindowHost()
{
    return g_installed.get();
}

void setMainWindowHost(MainWindowHost* host)
{
    g_installed.set(host);
}

} // namespace kestrova
