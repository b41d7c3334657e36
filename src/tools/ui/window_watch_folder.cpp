/*
 * Sets up a titled 600 x 400 top-level window; the constructor adds no controls.
 */
#include "tools/ui/window_watch_folder.h"

namespace kestrova {

WindowWatchFolderNew::WindowWatchFolderNew() : SingleWindow(Qt::Window)
{
    setObjectName(QStringLiteral("WindowWatchFolderNew"));
    setWindowTitle(QStringLiteral("Watch Folder"));
    resize(600, 400);
}

} // namespace kestrova
