#include "controls/screen_geometry.h"

#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace kestrova {

namespace {

QRect g_testArea;

} // namespace

QRect placedWithin(const QRect& frame, const QRect& area)
{
    if (area.isEmpty())
        return frame;
    QRect placed = frame;
    // The right and bottom edges first, then the left and top, so that a
    // frame larger than the area keeps its top-left corner inside.
    if (placed.right() > area.right())
        placed.moveRight(area.right());
    if (placed.bottom() > area.bottom())
        placed.moveBottom(area.bottom());
    if (placed.left() < area.left())
        placed.moveLeft(area.left());
    if (placed.top() < area.top())
        placed.moveTop(area.top());
    return placed;
}

QRect expectedFrame(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    const QRect inner = window.geometry();
    if (frame != inner || window.windowFlags().testFlag(Qt::FramelessWindowHint))
        return frame;
    // Not framed yet: the title bar and borders as the style draws them.
    const QStyle* style = window.style();
    const int border = std::max(1, style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &window));
    const int title = std::max(24, style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window));
    return inner.marginsAdded(QMargins(border, title + border, border, border));
}

QRect availableAreaFor(const QWidget& window)
{
    if (!g_testArea.isEmpty())
        return g_testArea;
    const QScreen* screen = QGuiApplication::screenAt(expectedFrame(window).center());
    if (!screen && window.parentWidget())
        screen = window.parentWidget()->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void setAvailableAreaForTesting(const QRect& area)
{
    g_testArea = area;
}

} // namespace kestrova
