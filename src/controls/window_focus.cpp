#include "controls/window_focus.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace kestrova {

namespace {

bool takesFocusWhenShown(const QWidget& widget)
{
    if (!widget.isWindow() || widget.testAttribute(Qt::WA_ShowWithoutActivating)
        || widget.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus))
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

class ShownWindowActivator : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!takesFocusWhenShown(*widget))
            return false;
        // After the show has reached the window system.
        const QPointer<QWidget> shown(widget);
        QTimer::singleShot(0, widget, [shown] {
            if (!shown || !shown->isVisible())
                return;
            shown->raise();
            shown->activateWindow();
        });
        return false;
    }
};

} // namespace

void activateShownWindows()
{
    static ShownWindowActivator* activator = nullptr;
    if (activator || !qApp)
        return;
    activator = new ShownWindowActivator(qApp);
    qApp->installEventFilter(activator);
}

} // namespace kestrova
