#pragma once

// Clicks into the program's file chooser as the user does.

#include "app/file_chooser.h"

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>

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

} // namespace kestrova::test
