/*
 * Holds the host that receives the import's calls; the default icon is read once, at its first
 * use, and that result, even null, stays for later calls.
 */
#include "media/import_host.h"

#include "platform/installed.h"
#include "platform/user_folders.h"

#include <QImage>

namespace kestrova {

namespace {

platform::Installed<ImportHost> g_installed;

} // namespace

Picture ImportHost::aboutIcon()
{
    static const QImage icon(platform::programResourcesFolder() + QStringLiteral("/AboutIcon.png"));
    return icon;
}

ImportHost& importHost()
{
    return g_installed.get();
}

void setImportHost(ImportHost* host)
{
    g_installed.set(host);
}

} // namespace kestrova
