/*
 * Draws a table whose cells are painted by callbacks, with the item texts serving as storage that
 * this code does not draw itself. Both the item delegate, for existing rows, and the list's paint
 * event, for the empty space below them, go through the same cell painter, so the callbacks meet
 * one coordinate system. Column widths come from a comma-separated list and are worked out again
 * on every resize. Mouse presses are offered to the callbacks first and reach the table's own
 * handling only if none of them takes the press.
 */
#include "controls/list_box.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace kestrova {

namespace {

// Replaces the standard item drawing entirely, so text, selection and focus marks appear only if
// paintCell or its callbacks draw them. The clip keeps a callback from painting over neighbouring
// cells.
class OwnerDrawDelegate : public QStyledItemDelegate {
public:
    explicit OwnerDrawDelegate(ListBox* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        painter->setClipRect(option.rect);
        m_list->paintCell(*painter, option.rect, index.row(), index.column());
        painter->restore();
    }

private:
    ListBox* m_list;
};

} // namespace

ListBox::ListBox(int columns, const QString& columnWidths, int defaultRowHeight, QWidget* parent)
    : ListEventsView(0, columns, parent), m_rowHeight(defaultRowHeight)
{
    // A part that is not a whole number becomes -1, a filler column: "50,*,30" gives 50, -1, 30.
    for (const QString& part : columnWidths.split(QLatin1Char(','))) {
        bool ok = false;
        const int width = part.trimmed().toInt(&ok);
        m_widths << (ok ? width : -1);
    }
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(m_rowHeight);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
    setItemDelegate(new OwnerDrawDelegate(this));
    setAttribute(Qt::WA_MacShowFocusRect, false);
    applyColumnWidths();
}

void ListBox::setDefaultRowHeight(int height)
{
    m_rowHeight = height;
    verticalHeader()->setDefaultSectionSize(height);
    for (int row = 0; row < rowCount(); ++row)
        setRowHeight(row, height);
}

// Only column 0 gets an item; the other cells stay null until setCellText creates them, and
// cellText reads them as empty.
void ListBox::addRow(const QString& text)
{
    const int row = rowCount();
    insertRow(row);
    setRowHeight(row, m_rowHeight);
    setItem(row, 0, new QTableWidgetItem(text));
}

QString ListBox::cellText(int row, int column) const
{
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->text() : QString();
}

void ListBox::setCellText(int row, int column, const QString& text)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return;
    if (QTableWidgetItem* cell = item(row, column))
        cell->setText(text);
    else
        setItem(row, column, new QTableWidgetItem(text));
}

int ListBox::rowFromY(int y) const
{
    return rowAt(y);
}

// Fillers share equally what the fixed columns leave: widths 50, -1, -1 in a viewport of 251 give
// 201 / 2 = 100 each, with one pixel unused. If the fixed columns are wider than the viewport,
// fillers shrink to 0.
void ListBox::applyColumnWidths()
{
    int fixed = 0;
    int fillers = 0;
    for (int w : m_widths) {
        if (w < 0)
            ++fillers;
        else
            fixed += w;
    }
    const int available = qMax(0, viewport()->width() - fixed);
    for (int column = 0; column < columnCount(); ++column) {
        const int w = column < m_widths.size() ? m_widths[column] : -1;
        setColumnWidth(column, w < 0 ? (fillers ? available / fillers : 0) : w);
    }
}

// The row may lie past the last one, in which case only the background callback runs. A background
// callback returning true suppresses the selection highlight. Each callback draws with the cell's
// corner at 0,0, and its painter changes are undone afterwards.
void ListBox::paintCell(QPainter& painter, const QRect& rect, int row, int column)
{
    painter.save();
    painter.translate(rect.topLeft());
    bool backgroundDone = false;
    if (onCellBackgroundPaint)
        backgroundDone = onCellBackgroundPaint(painter, row, column);
    if (!backgroundDone && row >= 0 && row < rowCount() && selectionModel()
        && selectionModel()->isRowSelected(row, QModelIndex()))
        painter.fillRect(QRect(QPoint(0, 0), rect.size()), palette().highlight());
    painter.restore();
    if (row < rowCount() && onCellTextPaint) {
        painter.save();
        painter.translate(rect.topLeft());
        onCellTextPaint(painter, row, column, 0, 0);
        painter.restore();
    }
}

void ListBox::paintEvent(QPaintEvent* event)
{
    QTableWidget::paintEvent(event);
    // The empty rows below the last one are cells of the list too.
    QPainter painter(viewport());
    int top = 0;
    if (rowCount() > 0) {
        const int last = rowCount() - 1;
        top = rowViewportPosition(last) + rowHeight(last);
    }
    const int height = viewport()->height();
    // With three rows of 20 in a viewport of 100, rows 3 and 4 are painted at 60 and 80. A row
    // height of 0 would never advance top, hence the check.
    for (int row = rowCount(); top < height && m_rowHeight > 0; ++row, top += m_rowHeight) {
        int x = 0;
        for (int column = 0; column < columnCount(); ++column) {
            const int w = columnWidth(column);
            if (w > 0)
                paintCell(painter, QRect(x, top, w, m_rowHeight), row, column);
            x += w;
        }
    }
}

void ListBox::resizeEvent(QResizeEvent* event)
{
    QTableWidget::resizeEvent(event);
    applyColumnWidths();
}

// A press taken by a callback never reaches the base class, so it does not change the selection.
// onCellClick gets positions relative to the cell and is skipped below the last row, where rowAt
// gives -1.
void ListBox::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (onMouseDown && onMouseDown(p.x(), p.y())) {
        event->accept();
        return;
    }
    const int row = rowAt(p.y());
    const int column = columnAt(p.x());
    if (row >= 0 && column >= 0 && onCellClick) {
        const int x = p.x() - columnViewportPosition(column);
        const int y = p.y() - rowViewportPosition(row);
        if (onCellClick(row, column, x, y)) {
            event->accept();
            return;
        }
    }
    QTableWidget::mousePressEvent(event);
}

} // namespace kestrova
