#include "tools/ui/subtitles_menu.h"

#include "app/main_window_host.h"

#include <QMenu>

namespace kestrova {

void ShowSubtitlesMenu(qint64 x, qint64 y)
{
    Q_UNUSED(y);
    QWidget* window = mainWindowHost().window();
    if (!window)
        return;
    auto* menu = new QMenu(window);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Hard Subtitles"));
    menu->addAction(QStringLiteral("Soft Subtitles"));
    // Below the bar's top edge, 10 to the left of the pointer.
    menu->popup(mainWindowHost().topIconsToGlobal(QPoint(int(x - 10), 2)));
}

} // namespace kestrova
