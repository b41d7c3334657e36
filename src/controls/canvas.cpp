#include "controls/canvas.h"

#include <QMouseEvent>
#include <QPainter>

namespace kestrova {

Canvas::Canvas(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover, false);
}

void Canvas::paintEvent(QPaintEvent* event)
{
    if (!onPaint)
        return;
    QPainter painter(this);
    onPaint(painter, event->rect());
}

void Canvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    m_pressTaken = onMouseDown ? onMouseDown(p.x(), p.y()) : false;
    event->accept();
}

void Canvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const bool taken = m_pressTaken;
    m_pressTaken = false;
    if (taken && onMouseUp) {
        const QPoint p = event->position().toPoint();
        onMouseUp(p.x(), p.y());
    }
    event->accept();
}

void Canvas::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() == Qt::NoButton && onMouseMove) {
        const QPoint p = event->position().toPoint();
        onMouseMove(p.x(), p.y());
    }
    event->accept();
}

void Canvas::enterEvent(QEnterEvent* event)
{
    if (onMouseEnter)
        onMouseEnter();
    QWidget::enterEvent(event);
}

void Canvas::leaveEvent(QEvent* event)
{
    if (onMouseExit)
        onMouseExit();
    QWidget::leaveEvent(event);
}

} // namespace kestrova
