#include "app/fonts.h"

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
    int size = font.pixelSize() > 0 ? font.pixelSize() : qRound(font.pointSizeF() * 96.0 / 72.0);
    font.setPixelSize(size);
    while (size > 6 && QFontMetricsF(font).horizontalAdvance(text) > maxWidth) {
        --size;
        font.setPixelSize(size);
    }
    return font;
}

} // namespace kestrova
