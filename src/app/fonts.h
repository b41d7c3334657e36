#pragma once

// The font families the windows are designed with (Corbel Light, Segoe,
// Tahoma) are seldom installed on Linux. designFont() gives the nearest
// face installed here: the family itself when present, else Liberation
// Sans, else DejaVu Sans, light faces kept light. Sizes are pixels, as the designs measure
// their boxes in pixels.

#include <QFont>
#include <QString>

namespace kestrova {

QFont designFont(const QString& family, qreal pixelSize);

// `font` at the largest pixel size not above its own at which `text` is at
// most `maxWidth` wide (never below 6 pixels).
QFont fitFont(QFont font, const QString& text, qreal maxWidth);

} // namespace kestrova
