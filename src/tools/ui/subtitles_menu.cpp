#include "tools/ui/subtitles_menu.h"

#include "ui/main/canvas.h"
#include "ui/main/main_window.h"

#include <QMenu>

namespace kestrova {

void ShowSubtitlesMenu(qint64 x, qint64 y)
{
    Q_UNUSED(y);
    MainWindow* window = MainWindow::existing();
    if (!window)
        return;
    auto* menu = new QMenu(window);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Hard Subtitles"));
    menu->addAction(QStringLiteral("Soft Subtitles"));
    const QPoint bar = window->CanvasTopIcons->mapTo(window, QPoint(0, 0));
    menu->popup(window->mapToGlobal(QPoint(int(bar.x() + x - 10), bar.y() + 2)));
}

} // namespace kestrova
