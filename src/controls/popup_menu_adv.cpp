#include "controls/popup_menu_adv.h"

namespace kestrova {

void PopupMenuAdv::setString(const QString& text)
{
    setSelectedRowIndex(0);
    // The count is read again on every turn: a handler may refill the rows.
    for (int i = 0; i <= rowCount() - 1; ++i) {
        if (rowText(i).compare(text, Qt::CaseInsensitive) == 0) {
            setSelectedRowIndex(i);
            return;
        }
    }
}

} // namespace kestrova
