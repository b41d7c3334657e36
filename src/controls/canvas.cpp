/*
 * Turns Qt's pointer, paint and focus events into calls of the handlers a window sets on a canvas,
 * and lets the keyboard reach buttons that exist only as painted rectangles. The rectangles are
 * asked for at each use, while m_keyButton remembers which one is meant, so the index is checked
 * against the present list before it is used. A key press is played through the same pointer
 * handlers as a click, and a window it opens is then activated.
 */
#include "controls/canvas.h"

#include "app/theme.h"

#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>

namespace kestrova {

void runGivingKeysToNewWindow(const std::function<void()>& action)
{
    // The windows shown before (a window the action makes is not there yet).
    QSet<QWidget*> shown;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            shown.insert(window);
    }
    action();
    QWidget* opened = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Popups and tooltips are passed over because they are not meant to become the active
        // window. When several windows qualify, the last in Qt's list wins.
        if (window->isVisible() && !shown.contains(window) && window->windowType() != Qt::Popup
            && window->windowType() != Qt::ToolTip)
            opened = window;
    }
    if (!opened)
        return;
    opened->raise();
    opened->activateWindow();
}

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
    // The focus mark is drawn after the handler's picture, and only while the canvas has the
    // focus.
    if (!hasFocus())
        return;
    const std::vector<QRect> places = keyButtonPlaces();
    // The list may have become shorter since the index was set, so this guards the access below.
    if (m_keyButton < 0 || m_keyButton >= int(places.size()))
        return;
    // The frame lies inside the button, so that a neighbour's paint never
    // covers it.
    painter.resetTransform();
    // The handler may have left a transform, clip or opacity on the painter; the frame must be
    // drawn free of them, in plain canvas coordinates.
    painter.setClipping(false);
    painter.setOpacity(1.0);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(AccentColor, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    // The pen is 2 wide and centred on the outline, so an inset of 2 paints from 1 to 3 pixels
    // inside the button's edge.
    painter.drawRect(QRectF(places[size_t(m_keyButton)]).adjusted(2, 2, -2, -2));
}

// ---------------------------------------------------------------------------
// The keyboard

void Canvas::setKeyButtons(std::function<std::vector<QRect>()> buttons)
{
    m_keyButtons = std::move(buttons);
    // TabFocus leaves clicks without effect on the focus. An empty function takes the canvas out
    // of the Tab order again.
    setFocusPolicy(m_keyButtons ? Qt::TabFocus : Qt::NoFocus);
}

std::vector<QRect> Canvas::keyButtonPlaces() const
{
    return m_keyButtons ? m_keyButtons() : std::vector<QRect>{};
}

int Canvas::keyButton() const
{
    const int count = int(keyButtonPlaces().size());
    // Clamps without changing the stored index: with 7 remembered and 3 buttons shown the answer
    // is 2, and 7 counts again if the list grows back.
    return count == 0 ? -1 : std::min(m_keyButton, count - 1);
}

void Canvas::setKeyButton(int index)
{
    m_keyButton = std::max(0, index);
    update();
}

bool Canvas::stepKeyButton(bool next)
{
    const int count = int(keyButtonPlaces().size());
    const int current = std::min(m_keyButton, count - 1);
    const int to = current + (next ? 1 : -1);
    // With three buttons and the mark on index 2, a step forward gives 3 and returns false,
    // leaving the mark in place. An empty list needs its own test, since current is then -1 and a
    // step forward would give 0.
    if (count == 0 || to < 0 || to >= count)
        return false;
    setKeyButton(to);
    return true;
}

void Canvas::pressKeyButton()
{
    const std::vector<QRect> places = keyButtonPlaces();
    const int index = keyButton();
    if (index < 0)
        return;
    // The pointer's handlers see the pointer come to the button, press and
    // release it, and go back to where it is.
    const QPoint middle = places[size_t(index)].center();
    const bool pointerWasHere = underMouse();
    // A pointer already over the canvas has had its enter call, so a second one is not sent.
    if (!pointerWasHere && onMouseEnter)
        onMouseEnter();
    if (onMouseMove)
        onMouseMove(middle.x(), middle.y());
    runGivingKeysToNewWindow([&] {
        const bool taken = onMouseDown ? onMouseDown(middle.x(), middle.y()) : false;
        if (taken && onMouseUp)
            onMouseUp(middle.x(), middle.y());
    });
    // Asked afresh, since the action may have opened a window over the canvas or moved it. The
    // handlers end up with the real pointer position, or with an exit if it is elsewhere, so no
    // hover state stays on the pressed button.
    if (!underMouse()) {
        if (onMouseExit)
            onMouseExit();
    } else if (onMouseMove) {
        const QPoint pointer = mapFromGlobal(QCursor::pos());
        onMouseMove(pointer.x(), pointer.y());
    }
    update();
}

void Canvas::keyPressEvent(QKeyEvent* event)
{
    // Combinations with Ctrl, Alt or Meta are left to the base class, so shortcuts still work;
    // Shift is not among them.
    if (!m_keyButtons || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Holding the key down presses once; the repeats are accepted but do nothing.
        if (!event->isAutoRepeat())
            pressKeyButton();
        break;
    case Qt::Key_Up:
    case Qt::Key_Left:
        // The result is ignored, so an arrow key at either end stays on that button instead of
        // leaving the canvas.
        stepKeyButton(false);
        break;
    case Qt::Key_Down:
    case Qt::Key_Right:
        stepKeyButton(true);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void Canvas::focusInEvent(QFocusEvent* event)
{
    const int count = int(keyButtonPlaces().size());
    const bool tab = event->reason() == Qt::TabFocusReason;
    const bool backtab = event->reason() == Qt::BacktabFocusReason;
    // Tab enters at the first button and Shift+Tab at the last. Other reasons, such as the window
    // becoming active again, keep the button remembered.
    if (tab)
        m_keyButton = 0;
    else if (backtab)
        m_keyButton = std::max(0, count - 1);
    update();
    QWidget::focusInEvent(event);
    // A canvas that shows none of its buttons now passes the focus on (once:
    // a round of such canvases ends where it began).
    static bool passing = false;
    // The flag is static, hence shared by all canvases: a focus-in caused by the call below does
    // not pass the focus on again, which prevents endless recursion. The base version is called
    // because there are no buttons to step through.
    if (count == 0 && (tab || backtab) && !passing) {
        passing = true;
        QWidget::focusNextPrevChild(tab);
        passing = false;
    }
}

void Canvas::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}

bool Canvas::focusNextPrevChild(bool next)
{
    // Returning true tells Qt that Tab is dealt with, so the focus stays here while only the mark
    // moves. Past either end the base class looks for the next widget.
    if (hasFocus() && stepKeyButton(next))
        return true;
    return QWidget::focusNextPrevChild(next);
}

void Canvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    // Remembered until the release, since only a taken press gets its onMouseUp. Without a handler
    // the press counts as not taken.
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
    // Cleared before the handler runs, so that events arriving during it find no press pending.
    m_pressTaken = false;
    if (taken && onMouseUp) {
        const QPoint p = event->position().toPoint();
        onMouseUp(p.x(), p.y());
    }
    event->accept();
}

void Canvas::mouseMoveEvent(QMouseEvent* event)
{
    // Moves with a button held are dropped here, so a handler gets no drag positions between press
    // and release.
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
