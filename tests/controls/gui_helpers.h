#pragma once

#include "support/test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace kestrova::test {

inline void typeKey(QWidget* widget, Qt::Key key, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

// A left-button press, move or release at x (y in the middle of the widget).
inline void mouse(QWidget* widget, QEvent::Type type, double x)
{
    const QPointF local(x, widget->height() / 2.0);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, widget->mapToGlobal(local), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void click(QWidget* widget, double x)
{
    mouse(widget, QEvent::MouseButtonPress, x);
    mouse(widget, QEvent::MouseButtonRelease, x);
}

// Runs the event loop until done() holds or the time-out passes.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    return runEventsUntil(done, timeoutMs);
}

// Lets pending events (timers included) run for about ms milliseconds.
inline void runEventsFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

// The widget as drawn over a white parent, at scale 1.
inline QImage render(QWidget* widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// A pixel of a thin line of colour line drawn over background: some of the
// line's colour, blended with the background.
inline bool isLineOver(const QColor& pixel, const QColor& line, const QColor& background)
{
    const auto between = [](int v, int a, int b) { return v >= std::min(a, b) && v <= std::max(a, b); };
    return pixel != background && between(pixel.red(), line.red(), background.red())
        && between(pixel.green(), line.green(), background.green())
        && between(pixel.blue(), line.blue(), background.blue());
}

} // namespace kestrova::test
