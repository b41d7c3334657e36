/*
 * Translates Qt's mouse, key, menu and drop events into calls of the optional window handlers, and
 * reports back where the list still has its own work to do. The event overrides in ListEventsView
 * call these methods; for a move or key press, false sends the event on to the base class. The
 * filter text stored by acceptFileDrop is checked anew at drag enter, move and drop. An unset
 * handler is skipped.
 */
#include "controls/list_events.h"

#include "app/file_types.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace kestrova {

QString ListEventHandlers::keyText(int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    switch (key) {
    case Qt::Key_Backspace:
        return QString(QChar(8));
    case Qt::Key_Delete:
        return QString(QChar(127));
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QString(QChar(13));
    case Qt::Key_Up:
        return QString(QChar(30));
    case Qt::Key_Down:
        return QString(QChar(31));
    default:
        break;
    }
    // Qt numbers A to Z consecutively, so Ctrl+Z gives 26. Some codes coincide with the keys
    // above: Ctrl+H gives 8 like Backspace, Ctrl+M 13 like Return.
    if ((modifiers & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QChar(char16_t(key - Qt::Key_A + 1)));
    return text;
}

void ListEventHandlers::acceptFileDrop(const QString& filterText)
{
    m_dropFilter = filterText;
    m_view->setAcceptDrops(!filterText.isEmpty());
    m_view->viewport()->setAcceptDrops(!filterText.isEmpty());
}

bool ListEventHandlers::takeMouseMove(QMouseEvent* event)
{
    // A move with a button held stays with the base class, even when onMouseMove is set.
    if (event->buttons() != Qt::NoButton)
        return false;
    if (onMouseMove) {
        const QPoint p = event->position().toPoint();
        onMouseMove(p.x(), p.y());
    }
    event->accept();
    return true;
}

void ListEventHandlers::takeLeave()
{
    if (onMouseExit)
        onMouseExit();
}

bool ListEventHandlers::takeKeyPress(QKeyEvent* event)
{
    // Repeats go straight to the list, even when the handler took the first press of the same key.
    if (!event->isAutoRepeat() && onKeyDown && onKeyDown(keyText(event->key(), event->modifiers(), event->text()))) {
        event->accept();
        return true;
    }
    return false;
}

void ListEventHandlers::takeKeyRelease(QKeyEvent* event)
{
    if (!event->isAutoRepeat() && onKeyUp)
        onKeyUp(keyText(event->key(), event->modifiers(), event->text()));
}

void ListEventHandlers::takeContextMenu(QContextMenuEvent* event)
{
    QPoint at = event->pos();
    // The menu key asks for the menu of the current row, as a click in its
    // middle would.
    auto* view = qobject_cast<QAbstractItemView*>(m_view);
    if (view && event->reason() == QContextMenuEvent::Keyboard && view->currentIndex().isValid())
        at = view->visualRect(view->currentIndex()).center();
    if (onConstructContextualMenu)
        onConstructContextualMenu(at.x(), at.y());
    // Accepted whatever the handler returns, so the request does not travel on to the parent
    // widget.
    event->accept();
}

void ListEventHandlers::takeDragEnter(QDragEnterEvent* event)
{
    if (dropMatchesFilter(m_dropFilter, event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ListEventHandlers::takeDragMove(QDragMoveEvent* event)
{
    if (!dropMatchesFilter(m_dropFilter, event->mimeData())) {
        event->ignore();
        return;
    }
    const QPoint p = event->position().toPoint();
    // A refusal holds for this position only; the next move asks again.
    if (onDragOver && onDragOver(p.x(), p.y(), event->mimeData(), int(event->proposedAction()))) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void ListEventHandlers::takeDrop(QDropEvent* event)
{
    if (!dropMatchesFilter(m_dropFilter, event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (onDropObject)
        onDropObject(event->mimeData(), int(event->proposedAction()));
}

} // namespace kestrova
