/*
 * Holds the installed host for toolsHost(), and lets the base class write its messages to the log
 * as warnings.
 */
#include "tools/tools_host.h"

#include "platform/installed.h"

#include <QDebug>

namespace kestrova {

void ToolsHost::showMessage(const QString& message)
{
    qWarning().noquote() << message;
}

namespace {
platform::Installed<ToolsHost> g_installed;
} // namespace

ToolsHost& toolsHost()
{
    return g_installed.get();
}

void setToolsHost(ToolsHost* host)
{
    g_installed.set(host);
}

} // namespace kestrova
