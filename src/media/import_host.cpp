#include "media/import_host.h"

#include "platform/user_folders.h"

#include <QImage>

namespace kestrova {

namespace {

ImportHost g_silentHost;
ImportHost* g_host = nullptr;

} // namespace

Picture ImportHost::aboutIcon()
{
    static const QImage icon(platform::programResourcesFolder() + QStringLiteral("/AboutIcon.png"));
    return icon;
}

ImportHost& importHost()
{
    return g_host ? *g_host : g_silentHost;
}

void setImportHost(ImportHost* host)
{
    g_host = host;
}

} // namespace kestrova
