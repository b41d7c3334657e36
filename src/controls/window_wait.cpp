/*
 * Keeps a single please-wait box that is shown as it is made, hides while a dialog is up and
 * deletes itself on closing. The pointer openWindow is the link to it: instance() fills it,
 * closeEvent() clears it, and showOver() and closeIfOpen() work through it. An event filter on the
 * whole application watches dialogs come and go and keeps a list of them; the box shows again when
 * the list is empty.
 */
#include "controls/window_wait.h"

#include "app/fonts.h"
#include "app/shown_title.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>

#include <cmath>

namespace kestrova {

namespace {
QPointer<WindowWait> openWindow;
}

WindowWait::WindowWait()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Shown over the others, it leaves the focus where it is.
    setAttribute(Qt::WA_ShowWithoutActivating);
    qApp->installEventFilter(this);
    setShownTitle(*this, QString());
    setFixedSize(380, 50);
    m_label = new QLabel(QString::fromLatin1(Text), this);
    m_label->setGeometry(5, 12, 370, 25);
    m_label->setFont(designFont(QStringLiteral("System"), 18));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setTextInteractionFlags(Qt::NoTextInteraction);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    m_label->setPalette(palette);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

WindowWait* WindowWait::instance()
{
    if (!openWindow) {
        openWindow = new WindowWait();
        openWindow->show();
    }
    return openWindow;
}

WindowWait* WindowWait::existing()
{
    return openWindow;
}

void WindowWait::closeIfOpen()
{
    if (openWindow)
        openWindow->close();
}

QPoint WindowWait::placementFor(const QRect& mainFrame)
{
    // A frame at left 100 with a width of 801 gives 100 + 400.5 - 200 = 300.5, so 300.
    const double left = mainFrame.left() + mainFrame.width() * 0.5 - 200;
    const double top = mainFrame.top() + mainFrame.height() * 0.5 - 80;
    return QPoint(int(std::trunc(left)), int(std::trunc(top)));
}

WindowWait* WindowWait::showOver(const QRect& mainFrame)
{
    WindowWait* w = instance();
    // The move comes before the check, so that a box set aside comes back at the new place.
    w->move(placementFor(mainFrame));
    if (w->isSteppedAside())
        return w;
    w->show();
    w->raise();
    w->repaint();
    return w;
}

bool WindowWait::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow())
        return false;
    const bool dialog = qobject_cast<QDialog*>(widget) || widget->isModal();
    if (event->type() == QEvent::Show && dialog && !m_dialogs.contains(widget)) {
        m_dialogs.append(widget);
        // This covers a dialog deleted with no Hide seen here. The list test above keeps a
        // repeated Show from connecting twice.
        connect(widget, &QObject::destroyed, this, &WindowWait::dialogGone);
        hide();
    } else if (event->type() == QEvent::Hide && m_dialogs.contains(widget)) {
        dialogGone(widget);
    }
    return false;
}

void WindowWait::dialogGone(QObject* dialog)
{
    // When destroyed calls this, the object is no longer a QWidget, hence the plain QObject
    // pointers in the list.
    if (!m_dialogs.removeOne(dialog))
        return;
    disconnect(dialog, &QObject::destroyed, this, &WindowWait::dialogGone);
    if (m_dialogs.isEmpty() && openWindow == this)
        show();
}

// The pointer is cleared at the close, ahead of the deferred deletion, so instance() cannot hand
// out the dying box and dialogGone() cannot show it again.
void WindowWait::closeEvent(QCloseEvent* event)
{
    // Closing destroys the box; the next request opens a new one.
    if (openWindow == this)
        openWindow = nullptr;
    QWidget::closeEvent(event);
}

} // namespace kestrova
