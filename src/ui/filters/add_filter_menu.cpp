#include "ui/filters/add_filter_menu.h"

#include "app/messages.h"
#include "ui/main/canvas.h"
#include "ui/main/owner_draw_list.h"
#include "ui/main/main_window.h"

#include <QMenu>

namespace kestrova {

void ShowAddFilterMenu(qint64 x, qint64 y)
{
    MainWindow* window = MainWindow::existing();
    if (!window)
        return;
    auto* menu = new QMenu(window);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addMenu(QStringLiteral("Add Video Filter"))->setEnabled(false);
    menu->addMenu(QStringLiteral("Add Audio Filter"))->setEnabled(false);
    menu->popup(window->CanvasTopIcons->mapToGlobal(QPoint(int(x), int(y))));
}

bool IsSettingAlreadyAdded(const QString& name, bool showMessage)
{
    MainWindow* window = MainWindow::existing();
    if (!window)
        return false;
    for (int row = 0; row < window->SettingsListbox->rowCount(); ++row) {
        if (window->SettingsListbox->cellText(row, 1).contains(name)) {
            if (showMessage)
                ShowMessage(name + QStringLiteral(" is already added."), QString(), window);
            return true;
        }
    }
    return false;
}

} // namespace kestrova
