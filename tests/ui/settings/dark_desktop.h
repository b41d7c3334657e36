#pragma once

// The palette of a dark desktop, for the windows' looks in the dark
// appearance.

#include <QColor>
#include <QPalette>

namespace kestrova::test {

inline QPalette darkDesktopPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x2B, 0x2B, 0x2B));
    palette.setColor(QPalette::WindowText, QColor(0xDD, 0xDD, 0xDD));
    palette.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
    palette.setColor(QPalette::Text, QColor(0xDD, 0xDD, 0xDD));
    palette.setColor(QPalette::Button, QColor(0x3A, 0x3A, 0x3A));
    palette.setColor(QPalette::ButtonText, QColor(0xDD, 0xDD, 0xDD));
    return palette;
}

} // namespace kestrova::test
