#pragma once

// The controls of the tool windows (merge, DVD, images, preview, check):
// named, placed at their design position, in the tool windows' font (13
// pixels of the sans family the other tool windows use, which fits the
// captions in their design boxes).

#include "app/fonts.h"
#include "controls/control_layer.h"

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

} // namespace kestrova::toolwindow
