/*
 * Hands a ShownText's text to the widget as its window title.
 */
#include "app/shown_title.h"

#include <QWidget>

namespace kestrova {

void setShownTitle(QWidget& window, const platform::ShownText& title)
{
    window.setWindowTitle(title.text());
}

} // namespace kestrova
