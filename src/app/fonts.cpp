#include "app/fonts.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>

#include <fontconfig/fontconfig.h>

namespace kestrova {

namespace {

// Whether the font configuration lists a face of `family` (any case). Its
// list is what the font system's own is read from, so a family it lacks
// cannot be matched there either. Asked of the configuration directly, it
// costs microseconds, while the font system reads its whole list only where
// the window first lays out text.
bool familyInstalled(const QString& family)
{
    // The start-up's font thread asks too.
    static QMutex mutex;
    static QHash<QString, bool> known;
    const QMutexLocker lock(&mutex);
    const QString key = family.toLower();
    if (const auto found = known.constFind(key); found != known.cend())
        return *found;
    bool installed = true;
    const QByteArray name = family.toUtf8();
    if (FcPattern* pattern = FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, name.constData(), nullptr)) {
        if (FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr)) {
            if (FcFontSet* fonts = FcFontList(nullptr, pattern, objects)) {
                installed = fonts->nfont > 0;
                FcFontSetDestroy(fonts);
            }
            FcObjectSetDestroy(objects);
        }
        FcPatternDestroy(pattern);
    }
    known.insert(key, installed);
    return installed;
}

} // namespace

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
    // A family that is not installed would be passed over by the font
    // system anyway, but only after a sort of every installed face by its
    // nearness to it (about half a millisecond for each family asked for);
    // the faces drawn come from the first installed family of the list
    // either way.
    QStringList installed;
    for (const QString& name : std::as_const(families)) {
        if (familyInstalled(name))
            installed << name;
    }
    font.setFamilies(installed.isEmpty() ? families : installed);
    font.setWeight(light ? QFont::ExtraLight : QFont::Normal);
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    return font;
}

QFont fitFont(QFont font, const QString& text, qreal maxWidth)
{
    const int size = font.pixelSize() > 0 ? font.pixelSize() : qRound(font.pointSizeF() * 96.0 / 72.0);
    // Each size measured loads a face of that size (a font-configuration
    // match), and only the last one is drawn. The walk starts next to the
    // size at which the text's width, which grows with the size, reaches
    // the room. A large font guesses that size from its width at a common
    // reference size (a face the window's smaller texts load anyway), so
    // that its own size is measured only when it is the one drawn.
    const auto widthAt = [&](int pixels) {
        font.setPixelSize(pixels);
        return QFontMetricsF(font).horizontalAdvance(text);
    };
    constexpr int kReferenceSize = 16;
    int fitting = size;
    int highest = size;
    if (size > kReferenceSize) {
        const qreal reference = widthAt(kReferenceSize);
        if (reference > maxWidth)
            fitting = maxWidth > 0 ? int(std::floor(kReferenceSize * maxWidth / reference)) : 6;
        else if (reference > 0)
            fitting = int(std::min<qreal>(size, std::floor(kReferenceSize * maxWidth / reference)));
        fitting = std::clamp(fitting, 6, size);
    } else {
        const qreal full = widthAt(size);
        if (size <= 6 || !(full > maxWidth))
            return font;
        const qreal share = maxWidth > 0 ? maxWidth / full : 0;
        highest = size - 1;
        fitting = std::clamp(int(std::floor(size * share)), 6, highest);
    }
    if (widthAt(fitting) <= maxWidth) {
        while (fitting < highest && widthAt(fitting + 1) <= maxWidth)
            ++fitting;
    } else {
        while (fitting > 6 && widthAt(--fitting) > maxWidth) {
        }
    }
    font.setPixelSize(fitting);
    return font;
}

} // namespace kestrova
