/*
 * Picks a colour with Qt's dialog unless a replacement handler is set; setting an empty handler
 * brings the dialog back.
 */
#include "ui/settings/color_picker.h"

#include <QColorDialog>

namespace kestrova {

namespace {
ColorChooserHandler g_chooser;
}

QColor ChooseColor(QWidget* parent, const QString& prompt, const QColor& start)
{
    if (g_chooser)
        return g_chooser(prompt, start);
    const QColor chosen = QColorDialog::getColor(start, parent, prompt);
    // A cancelled dialog returns an invalid colour.
    return chosen.isValid() ? chosen : start;
}

void setColorChooserForTesting(ColorChooserHandler handler)
{
    g_chooser = std::move(handler);
}

} // namespace kestrova
