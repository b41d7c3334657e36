/*
 * Joins the per-user folder and a fixed name into one path.
 */
#include "cmdline/cmdline_shared.h"

#include "platform/user_folders.h"

namespace kestrova {

QString ConcatListFilePath()
{
    return platform::userDataFolder() + QStringLiteral("/concatfile.txt");
}

} // namespace kestrova
