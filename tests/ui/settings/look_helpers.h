#pragma once

// What the look tests of the windows share: the appearance a test runs in
// (light, or dark with the dark desktop's palette), where the screenshots
// are kept, and whether a part of a screenshot shows a colour.

#include "dark_desktop.h"
#include "settings_fixture.h"

#include "app/theme.h"

#include <QApplication>
#include <QPalette>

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

// A settings-window test run once in each appearance (the parameter:
// dark).
class AppearanceLookTest : public SettingsFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        dark = GetParam();
        savedPalette = QApplication::palette();
        if (dark) {
            // The dark desktop: its palette and the theme of the program.
            QApplication::setPalette(darkDesktopPalette());
        }
        appearance.dark = dark;
        setThemeValues(dark);
    }
    void TearDown() override
    {
        SettingsFixture::TearDown();
        QApplication::setPalette(savedPalette);
    }

    bool dark = false;
    QPalette savedPalette;
};

} // namespace kestrova::test
