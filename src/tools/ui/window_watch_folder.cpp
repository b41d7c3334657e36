#include "tools/ui/window_watch_folder.h"

#include <QCloseEvent>

namespace kestrova {

namespace {
WindowWatchFolderNew* g_window = nullptr;
} // namespace

WindowWatchFolderNew& WindowWatchFolderNew::instance()
{
    if (!g_window)
        g_window = new WindowWatchFolderNew;
    return *g_window;
}

WindowWatchFolderNew* WindowWatchFolderNew::existing()
{
    return g_window;
}

WindowWatchFolderNew::WindowWatchFolderNew() : QWidget(nullptr, Qt::Window)
{
    setObjectName(QStringLiteral("WindowWatchFolderNew"));
    setWindowTitle(QStringLiteral("Watch Folder"));
    resize(600, 400);
    connect(this, &QObject::destroyed, [] { g_window = nullptr; });
}

void WindowWatchFolderNew::closeEvent(QCloseEvent* event)
{
    event->ignore();
    hide();
}

} // namespace kestrova
