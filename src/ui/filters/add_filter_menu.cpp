#include "ui/filters/add_filter_menu.h"

#include "app/main_window_host.h"
#include "app/messages.h"

#include <QMenu>

namespace kestrova {

void ShowAddFilterMenu(qint64 x, qint64 y)
{
    QWidget* window = mainWindowHost().window();
    if (!window)
        return;
    auto* menu = new QMenu(window);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addMenu(QStringLiteral("Add Video Filter"))->setEnabled(false);
    menu->addMenu(QStringLiteral("Add Audio Filter"))->setEnabled(false);
    menu->popup(mainWindowHost().topIconsToGlobal(QPoint(int(x), int(y))));
}

bool IsSettingAlreadyAdded(const QString& name, bool showMessage)
{
    for (const QString& shown : mainWindowHost().settingsListNames()) {
        if (shown.contains(name)) {
            if (showMessage)
                ShowMessage(name + QStringLiteral(" is already added."), QString(), mainWindowHost().window());
            return true;
        }
    }
    return false;
}

} // namespace kestrova
