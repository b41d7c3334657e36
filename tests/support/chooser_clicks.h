#pragma once

// Clicks and keys into the program's file chooser as the user gives them.

#include "app/file_chooser.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QTreeWidget>

namespace kestrova::test {

// A click on the chooser's last place: the folder it was opened in.
inline void clickStartPlace(FileChooser& chooser)
{
    QListWidgetItem* place = chooser.Places->item(chooser.Places->count() - 1);
    const QPoint at = chooser.Places->visualItemRect(place).center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, at, chooser.Places->viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(chooser.Places->viewport(), &click);
    }
}

// The row of the chooser's list shown as `name`, or null.
inline QTreeWidgetItem* chooserRow(const FileChooser& chooser, const QString& name)
{
    const QList<QTreeWidgetItem*> found = chooser.EntryList->findItems(name, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.front();
}

// A click (or a double click) on the row shown as `name`, with the keys
// `modifiers` held; false when no row shows it.
inline bool clickChooserRow(FileChooser& chooser, const QString& name, Qt::KeyboardModifiers modifiers = {},
                            bool twice = false)
{
    QTreeWidgetItem* item = chooserRow(chooser, name);
    if (!item)
        return false;
    QWidget* viewport = chooser.EntryList->viewport();
    const QPointF point = chooser.EntryList->visualItemRect(item).center();
    const QPointF global = viewport->mapToGlobal(point);
    chooser.EntryList->setFocus(Qt::MouseFocusReason); // as the window gives it on a press
    QList<QEvent::Type> events{QEvent::MouseButtonPress, QEvent::MouseButtonRelease};
    if (twice)
        events << QEvent::MouseButtonDblClick << QEvent::MouseButtonRelease;
    for (const QEvent::Type type : events) {
        const bool down = type != QEvent::MouseButtonRelease;
        QMouseEvent click(type, point, global, Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton, modifiers);
        QApplication::sendEvent(viewport, &click);
    }
    return true;
}

// A key pressed and let go in `target`, as the keyboard gives it.
inline void pressChooserKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = {},
                            const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

// `text` typed key by key into `field`, which is emptied first.
inline void typeIntoChooserField(QLineEdit* field, const QString& text)
{
    field->setFocus(Qt::OtherFocusReason);
    field->clear();
    for (const QChar c : text)
        pressChooserKey(field, c.isLetterOrNumber() ? int(c.toUpper().unicode()) : int(c.unicode()), {}, QString(c));
}

} // namespace kestrova::test
