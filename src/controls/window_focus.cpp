#include "controls/window_focus.h"

#include "batch/flag_scope.h"
#include "controls/screen_keeper.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace kestrova {

namespace {

bool takesFocusWhenShown(const QWidget& widget)
{
    return isPlacedWindow(widget) && !widget.testAttribute(Qt::WA_ShowWithoutActivating)
        && !widget.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus);
}

class WindowKeys : public QObject {
public:
    WindowKeys(const QWidget* mainWindow, QObject* parent) : QObject(parent), m_mainWindow(mainWindow) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && takesFocusWhenShown(*widget)) {
            // After the show has reached the window system.
            const QPointer<QWidget> shown(widget);
            QTimer::singleShot(0, widget, [shown] {
                if (!shown || !shown->isVisible())
                    return;
                shown->raise();
                shown->activateWindow();
                // A window without a control that takes the focus takes the
                // keys itself.
                if (!shown->focusWidget())
                    shown->setFocus(Qt::ActiveWindowFocusReason);
            });
            return false;
        }
        if (event->type() == QEvent::KeyPress && !m_delivering && isPlacedWindow(*widget) && widget != m_mainWindow) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier)
                return false;
            // The key has come up to the window, untaken by its controls:
            // the window's own handler has it first, and a window that
            // leaves it closes.
            bool taken = false;
            {
                const FlagScope delivering(m_delivering);
                key->setAccepted(true);
                static_cast<QObject*>(widget)->event(key);
                taken = key->isAccepted();
            }
            // A window that hid itself and passed the key on keeps it so.
            if (!taken && widget->isVisible()) {
                widget->close();
                key->accept();
            }
            return true;
        }
        return false;
    }

private:
    QPointer<const QWidget> m_mainWindow;
    bool m_delivering = false;
};

} // namespace

void followWindowKeys(const QWidget* mainWindow)
{
    static WindowKeys* keys = nullptr;
    if (keys || !qApp)
        return;
    keys = new WindowKeys(mainWindow, qApp);
    qApp->installEventFilter(keys);
}

void showInFront(QWidget& window)
{
    // A shown window gets no show event: the keys are handed to it here.
    const bool wasVisible = window.isVisible();
    window.show();
    window.raise();
    if (!wasVisible)
        return;
    window.activateWindow();
    if (!window.focusWidget())
        window.setFocus(Qt::ActiveWindowFocusReason);
}

} // namespace kestrova
