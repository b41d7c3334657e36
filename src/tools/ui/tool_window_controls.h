#pragma once

// The controls of the wizard-like tool windows (merge, DVD): named, placed
// at their design position, in the design font of 14 pixels.

#include "controls/control_layer.h"

#include <QRect>

namespace kestrova::toolwindow {

template <class Control>
Control* placed(Control* control, const char* name, QRect box, bool designFont = true)
{
    control->setObjectName(QLatin1String(name));
    control->setGeometry(box);
    if (designFont) {
        QFont font = control->font();
        font.setPixelSize(14);
        control->setFont(font);
    }
    return control;
}

inline Label* label(QWidget* page, const char* name, const QString& text, QRect box, Qt::Alignment align)
{
    auto* l = placed(new Label(text, page), name, box);
    l->setAlignment(align | Qt::AlignVCenter);
    return l;
}

} // namespace kestrova::toolwindow
