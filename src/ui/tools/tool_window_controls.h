#pragma once

// The controls of the tool windows (merge, DVD, images, preview, check):
// named, placed at their design position, in the tool windows' font (13
// pixels of the sans family the other tool windows use, which fits the
// captions in their design boxes).

#include "app/fonts.h"
#include "controls/control_layer.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QRect>

namespace kestrova::toolwindow {

template <class Control>
Control* placed(Control* control, const char* name, QRect box, bool designFont = true)
{
    control->setObjectName(QLatin1String(name));
    control->setGeometry(box);
    if (designFont)
        control->setFont(kestrova::designFont(QStringLiteral("System"), 13));
    return control;
}

inline Label* label(QWidget* page, const char* name, const QString& text, QRect box, Qt::Alignment align)
{
    auto* l = placed(new Label(text, page), name, box);
    l->setAlignment(align | Qt::AlignVCenter);
    return l;
}

// The keys of a window with a Close and a default button: Escape is Close
// while it shows, Enter presses the default button. True when handled.
inline bool dialogKey(QWidget* window, QKeyEvent* event, QPushButton* closeButton, QPushButton* defaultButton)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        if (closeButton->isVisible())
            window->close();
        return true;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        defaultButton->click();
        return true;
    }
    return false;
}

// A window whose Close button hides while its job runs closes only while
// the button shows.
inline void closeWhileButtonShows(QCloseEvent* event, const QPushButton* closeButton)
{
    if (closeButton->isVisible())
        event->accept();
    else
        event->ignore();
}

} // namespace kestrova::toolwindow
