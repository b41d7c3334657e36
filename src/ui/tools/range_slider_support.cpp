/*
 * Reports left-button drags on the strip, switches the application-wide cursor, and converts
 * between seconds and time fields.
 */
#include "ui/tools/range_slider_support.h"

#include "batch/time_helpers.h"
#include "tools/trim_frames.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>

namespace kestrova {

void StripCanvas::mouseMoveEvent(QMouseEvent* event)
{
    // A move event carries no button of its own, so the held ones are tested; Canvas's move
    // handling is skipped during a drag.
    if (event->buttons().testFlag(Qt::LeftButton)) {
        if (onMouseDrag) {
            const QPoint p = event->position().toPoint();
            onMouseDrag(p.x(), p.y());
        }
        event->accept();
        return;
    }
    Canvas::mouseMoveEvent(event);
}

void setSliderCursor(bool overHandle)
{
    const QCursor* current = QGuiApplication::overrideCursor();
    if (!overHandle) {
        // Qt stacks override cursors, so a single restore could leave an earlier one showing.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        return;
    }
    if (!current)
        QGuiApplication::setOverrideCursor(Qt::SizeHorCursor);
    else if (current->shape() != Qt::SizeHorCursor)
        QGuiApplication::changeOverrideCursor(Qt::SizeHorCursor);
}

ClockTime clockTimeOfSeconds(double seconds)
{
    // 75.9 becomes 75 seconds, and -5 becomes 0.
    return ClockTime(std::max<qint64>(0, wholeSecondsOf(seconds)));
}

double TimeToSeconds(ClockTime time)
{
    return double(time.totalSeconds());
}

QString clockTimeText(ClockTime time)
{
    return SecondsToHMS(double(time.totalSeconds()));
}

void rewriteTimeBoxes(TimeSelector& field)
{
    // Read once before the first setText, so all three boxes come from the same time.
    const ClockTime time = field.curDate();
    const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    field.Seconds()->setText(two(time.second()));
    field.Minutes()->setText(two(time.minute()));
    field.Hours()->setText(two(time.hour()));
}

} // namespace kestrova
