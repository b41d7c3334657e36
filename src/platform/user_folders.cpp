/*
 * Builds the program's folder paths afresh at each call: one under the user's data location, the
 * others beside the executable. Moving to the trash is passed on to trashService().
 */
#include "platform/user_folders.h"

#include "platform/desktop_services.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace kestrova::platform {

QString userDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Kestrova");
}

bool ensureUserDataFolder()
{
    // mkpath also makes missing parents, and succeeds when the folder already exists.
    return QDir().mkpath(userDataFolder());
}

QString programResourcesFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Kestrova Resources");
}

QString programPresetsFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Presets");
}

TrashMove moveToTrash(const QString& path)
{
    return trashService().moveToTrash(path);
}

} // namespace kestrova::platform
