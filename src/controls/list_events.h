#pragma once

// The window handlers of an owner-drawn list and the events both list kinds
// (ListBox, OwnerDrawList) answer alike: pointer moves without a button,
// leaving, keys (auto-repeat reaches no handler), the context menu and file
// drops filtered by file type.

#include <QString>
#include <Qt>

#include <functional>
#include <type_traits>
#include <utility>

class QAbstractScrollArea;
class QContextMenuEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QEvent;
class QKeyEvent;
class QMimeData;
class QMouseEvent;
class QPainter;

namespace kestrova {

class ListEventHandlers {
public:
    // view: the list widget itself (drops are switched on its viewport).
    explicit ListEventHandlers(QAbstractScrollArea* view) : m_view(view) {}

    std::function<bool(QPainter& g, int row, int column)> onCellBackgroundPaint;
    std::function<bool(QPainter& g, int row, int column, int x, int y)> onCellTextPaint;
    std::function<bool(int row, int column, int x, int y)> onCellClick;
    std::function<bool(int x, int y)> onMouseDown;
    std::function<void(int x, int y)> onMouseMove;
    std::function<void()> onMouseExit;
    std::function<bool(const QString& key)> onKeyDown;
    std::function<void(const QString& key)> onKeyUp;
    std::function<bool(int x, int y, const QMimeData* data, int action)> onDragOver;
    std::function<void(const QMimeData* data, int action)> onDropObject;
    std::function<bool(int x, int y)> onConstructContextualMenu;
    std::function<void()> onOpen;

    // The filter text of the file types that may be dropped ("" accepts none).
    void acceptFileDrop(const QString& filterText);
    QString acceptedFileTypes() const { return m_dropFilter; }

    void runOpen()
    {
        if (onOpen)
            onOpen();
    }

    // The key as the handlers see it: Ctrl+letter as its control code (Ctrl+C
    // is code 3), Backspace 8, Delete 127, Return 13, Up 30, Down 31, else
    // the character typed.
    static QString keyText(int key, Qt::KeyboardModifiers modifiers, const QString& text);

protected:
    // Each returns true when the event was taken; the list then does not
    // pass it to its base class.
    bool takeMouseMove(QMouseEvent* event);
    void takeLeave();
    bool takeKeyPress(QKeyEvent* event);
    void takeKeyRelease(QKeyEvent* event);
    void takeContextMenu(QContextMenuEvent* event);
    void takeDragEnter(QDragEnterEvent* event);
    void takeDragMove(QDragMoveEvent* event);
    void takeDrop(QDropEvent* event);

private:
    QAbstractScrollArea* m_view;
    QString m_dropFilter;
};

// A list widget (View: QTableWidget, QListView) with the handlers above,
// whose shared events go to them first.
template <class View>
class ListEventsView : public View, public ListEventHandlers {
public:
    // The arguments of View's constructor.
    template <class... Args>
    requires std::is_constructible_v<View, Args...>
    explicit ListEventsView(Args&&... args) : View(std::forward<Args>(args)...), ListEventHandlers(this) {}

protected:
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!takeMouseMove(event))
            View::mouseMoveEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        takeLeave();
        View::leaveEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (!takeKeyPress(event))
            View::keyPressEvent(event);
    }
    void keyReleaseEvent(QKeyEvent* event) override
    {
        takeKeyRelease(event);
        View::keyReleaseEvent(event);
    }
    void contextMenuEvent(QContextMenuEvent* event) override { takeContextMenu(event); }
    void dragEnterEvent(QDragEnterEvent* event) override { takeDragEnter(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { takeDragMove(event); }
    void dropEvent(QDropEvent* event) override { takeDrop(event); }
};

} // namespace kestrova
