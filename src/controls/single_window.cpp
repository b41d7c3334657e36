#include "controls/single_window.h"

#include "controls/screen_fit.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace kestrova {

namespace {

QRect g_testArea;

bool isPlacedWindow(const QWidget& widget)
{
    if (!widget.isWindow())
        return false;
    switch (widget.windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool:
        return true;
    default:
        return false; // popups, tool tips, splash screens, desktop
    }
}

// Keeps every window that shows on its screen.
class ScreenKeeper : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (isPlacedWindow(*widget)) {
                // A dialog not placed yet centres itself over its parent in
                // its own show handler, which comes after this one and does
                // nothing once the dialog has been moved: it is only fitted
                // here, and kept on the screen from where it centred itself.
                if (qobject_cast<QDialog*>(widget) && !widget->testAttribute(Qt::WA_Moved))
                    fitToScreen(*widget);
                else
                    keepOnScreen(*widget);
                // Once the window manager has framed it, its real frame is
                // known: looked at again then.
                const QPointer<QWidget> shown(widget);
                for (const int delay : {0, 250}) {
                    QTimer::singleShot(delay, widget, [shown] {
                        if (shown && shown->isVisible())
                            keepOnScreen(*shown);
                    });
                }
            }
        }
        return false;
    }
};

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

void keepOnScreen(QWidget& window)
{
    if (!isPlacedWindow(window))
        return;
    fitToScreen(window);
    const QRect frame = expectedFrame(window);
    const QRect placed = placedWithin(frame, availableAreaFor(window));
    if (placed != frame)
        window.move(window.pos() + (placed.topLeft() - frame.topLeft()));
}

void keepWindowsOnScreen()
{
    static ScreenKeeper* keeper = nullptr;
    if (keeper || !qApp)
        return;
    keeper = new ScreenKeeper(qApp);
    qApp->installEventFilter(keeper);
}

void resizeWindow(QWidget& window, int width, int height)
{
    if (setFittedDesignSize(window, QSize(width, height))) {
        if (window.isVisible())
            keepOnScreen(window);
        return;
    }
    if (window.minimumSize() == window.maximumSize())
        window.setFixedSize(width, height);
    else
        window.resize(width, height);
    if (window.isVisible())
        keepOnScreen(window);
}

void setAvailableAreaForTesting(const QRect& area)
{
    g_testArea = area;
}

} // namespace kestrova
