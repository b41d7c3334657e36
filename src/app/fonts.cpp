#include "app/fonts.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QGuiApplication>

namespace kestrova {

QFont designFont(const QString& family, qreal pixelSize)
{
    QFont font = QGuiApplication::font();
    const bool light = family.contains(QLatin1String("Light"), Qt::CaseInsensitive);
    QString base = family;
    if (light)
        base = base.remove(QLatin1String("Light"), Qt::CaseInsensitive).trimmed();
    QStringList families;
    if (!base.isEmpty() && base.compare(QLatin1String("System"), Qt::CaseInsensitive) != 0)
        families << base;
    if (base.startsWith(QLatin1String("Segoe"), Qt::CaseInsensitive) && base != QLatin1String("Segoe UI"))
        families << QStringLiteral("Segoe UI");
    families << QStringLiteral("Liberation Sans") << QStringLiteral("DejaVu Sans");
    font.setFamilies(families);
    font.setWeight(light ? QFont::ExtraLight : QFont::Normal);
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    return font;
}

QFont fitFont(QFont font, const QString& text, qreal maxWidth)
{
    const int size = font.pixelSize() > 0 ? font.pixelSize() : qRound(font.pointSizeF() * 96.0 / 72.0);
    // Each size measured loads a face of that size (a font-configuration
    // match): the walk down starts next to the size at which the text's
    // width, which grows with the size, reaches the room.
    const auto widthAt = [&](int pixels) {
        font.setPixelSize(pixels);
        return QFontMetricsF(font).horizontalAdvance(text);
    };
    const qreal full = widthAt(size);
    if (size <= 6 || !(full > maxWidth))
        return font;
    const qreal share = maxWidth > 0 ? maxWidth / full : 0;
    int fitting = std::clamp(int(std::floor(size * share)), 6, size - 1);
    if (widthAt(fitting) <= maxWidth) {
        while (fitting + 1 < size && widthAt(fitting + 1) <= maxWidth)
            ++fitting;
    } else {
        while (fitting > 6 && widthAt(--fitting) > maxWidth) {
        }
    }
    font.setPixelSize(fitting);
    return font;
}

} // namespace kestrova
