#pragma once

// What the look tests of the windows share: where their screenshots are
// kept, and whether a part of a screenshot shows a colour.

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QRect>

#include <cstdlib>

namespace kestrova::test {

inline QString screenshotFolder()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder;
}

inline bool near(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// Whether some pixel of the rectangle shows the colour (the strokes of a
// label's letters).
inline bool showsColour(const QImage& image, const QRect& rect, const QColor& colour)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (near(image.pixelColor(x, y), colour, 24))
                return true;
    return false;
}

} // namespace kestrova::test
