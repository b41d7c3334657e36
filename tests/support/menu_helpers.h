#pragma once

// What the menu tests read of an open menu.

#include <QAction>
#include <QMenu>
#include <QStringList>

namespace kestrova::test {

// The submenu of `menu` with that title; null when there is none.
inline QMenu* submenuOf(QMenu* menu, const QString& title)
{
    for (QAction* action : menu->actions()) {
        if (action->menu() && action->text() == title)
            return action->menu();
    }
    return nullptr;
}

// The texts of a menu's entries, "-" for a separator.
inline QStringList entryTexts(QMenu* menu)
{
    QStringList out;
    for (QAction* action : menu->actions())
        out << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return out;
}

// The first text of each entry's key (its data).
inline QStringList entryKeys(QMenu* menu)
{
    QStringList out;
    for (QAction* action : menu->actions())
        out << action->data().toStringList().value(0);
    return out;
}

// The entry whose key begins with `key`, in the menu or any of its
// submenus; null when none.
inline QAction* entryWithKey(QMenu* menu, const QString& key)
{
    for (QAction* action : menu->actions()) {
        if (action->menu()) {
            if (QAction* found = entryWithKey(action->menu(), key))
                return found;
        } else if (action->data().toStringList().value(0) == key) {
            return action;
        }
    }
    return nullptr;
}

} // namespace kestrova::test
