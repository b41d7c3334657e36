#include "ui/main/search_results.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>

namespace kestrova {

SearchResults::SearchResults(QWidget* field) : QListWidget(field), m_field(field)
{
    setWindowFlags(Qt::Popup);
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("SearchResultsMenu"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setUniformItemSizes(true);
    setMouseTracking(true);
    // As a menu: the row under the pointer is the one a Return chooses.
    connect(this, &QListWidget::itemEntered, this, [this](QListWidgetItem* item) { setCurrentItem(item); });
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { choose(row(item)); });
}

void SearchResults::setRows(const QStringList& rows)
{
    clear();
    addItems(rows);
    // No row is current until one is pointed at or moved to (Down takes
    // the first): not even once the list has the focus.
    setCurrentIndex(QModelIndex());
}

QStringList SearchResults::rows() const
{
    QStringList texts;
    for (int i = 0; i < count(); ++i)
        texts << item(i)->text();
    return texts;
}

void SearchResults::popUp(const QPoint& at, const QRect& area)
{
    const int frame = 2 * frameWidth();
    const int rowHeight = count() > 0 ? qMax(sizeHintForRow(0), 1) : 0;
    const int room = area.isEmpty() ? 1 << 20 : area.bottom() + 1 - at.y();
    const int height = qMax(0, qMin(frame + rowHeight * int(count()), room));
    const bool scrolls = height < frame + rowHeight * int(count());
    const int bar = scrolls ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) : 0;
    int width = qMax(m_field ? m_field->width() - 4 : 0, (count() > 0 ? sizeHintForColumn(0) : 0) + frame + bar);
    QPoint place = at;
    if (!area.isEmpty()) {
        width = qMin(width, area.width());
        // Moved left, never up, when it would pass the screen's right edge.
        place.setX(qMax(area.left(), qMin(at.x(), area.right() + 1 - width)));
    }
    setGeometry(QRect(place, QSize(width, height)));
    show();
    setFocus();
}

void SearchResults::choose(int row)
{
    QListWidgetItem* chosenItem = item(row);
    if (!chosenItem)
        return;
    const QString text = chosenItem->text();
    close();
    emit chosen(text);
}

bool SearchResults::event(QEvent* event)
{
    // A press outside the list (the pop-up gets every press while it
    // shows) closes it; the list itself only sees presses on its rows.
    if (event->type() == QEvent::MouseButtonPress
        && !rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        close();
        return true;
    }
    return QListWidget::event(event);
}

void SearchResults::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        choose(currentRow());
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        QListWidget::keyPressEvent(event);
        return;
    default:
        break;
    }
    if (!event->text().isEmpty() && m_field) {
        // Typing goes on in the field.
        QPointer<QWidget> field = m_field;
        close();
        field->setFocus();
        QKeyEvent press(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat());
        QApplication::sendEvent(field, &press);
        return;
    }
    QListWidget::keyPressEvent(event);
}

} // namespace kestrova
