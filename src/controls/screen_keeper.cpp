#include "controls/screen_keeper.h"

#include "controls/screen_fit.h"
#include "controls/screen_geometry.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace kestrova {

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

namespace {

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

} // namespace kestrova
