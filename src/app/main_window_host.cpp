#include "app/main_window_host.h"

#include <QCoreApplication>

namespace kestrova {

namespace {

MainWindowHost g_quietHost;
MainWindowHost* g_host = nullptr;

} // namespace

void MainWindowHost::requestQuit()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

MainWindowHost& mainWindowHost()
{
    return g_host ? *g_host : g_quietHost;
}

void setMainWindowHost(MainWindowHost* host)
{
    g_host = host;
}

} // namespace kestrova
