#pragma once

#include "controls/control_layer.h"

namespace kestrova {

// The popup of the settings windows that the loaders set by a stored text.
class PopupMenuAdv : public PopupMenu {
    Q_OBJECT
public:
    using PopupMenu::PopupMenu;

    // Selects row 0, then the first row whose text equals text (letter case
    // ignored); with no match row 0 stays selected. Each selection runs the
    // handler: twice with a match (also one in row 0), once without. On a
    // popup without rows no row is selected and the handler runs once.
    void setString(const QString& text);
};

} // namespace kestrova
