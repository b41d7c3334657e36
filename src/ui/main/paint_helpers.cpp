#include "ui/main/paint_helpers.h"

#include "app/fonts.h"

#include <QHash>

namespace kestrova {

const QFont& paintFont(const QString& family, int pixelSize)
{
    static QHash<QPair<QString, int>, QFont> fonts;
    const QPair<QString, int> key(family, pixelSize);
    auto it = fonts.find(key);
    if (it == fonts.end())
        it = fonts.insert(key, designFont(family, pixelSize));
    return it.value();
}

} // namespace kestrova
