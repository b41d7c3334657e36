#include "controls/owner_draw_list.h"

#include <QAbstractListModel>
#include <QDragLeaveEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QStyledItemDelegate>

#include <optional>

namespace kestrova {

// The rows of the list: text cells only.
class OwnerDrawListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::AccessibleTextRole && index.isValid() && size_t(index.row()) < m_rows.size()) {
            const QStringList& cells = m_rows[size_t(index.row())];
            return cells.size() > 1 ? cells.at(1) : cells.value(0);
        }
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    void append(const QString& text)
    {
        const int row = int(m_rows.size());
        beginInsertRows(QModelIndex(), row, row);
        m_rows.push_back(QStringList{text});
        endInsertRows();
    }

    void clear()
    {
        beginResetModel();
        m_rows.clear();
        endResetModel();
    }

    QString cell(int row, int column) const
    {
        if (row < 0 || size_t(row) >= m_rows.size() || column < 0)
            return {};
        return m_rows[size_t(row)].value(column);
    }

    bool setCell(int row, int column, const QString& text)
    {
        if (row < 0 || size_t(row) >= m_rows.size() || column < 0)
            return false;
        QStringList& cells = m_rows[size_t(row)];
        while (cells.size() <= column)
            cells << QString();
        cells[column] = text;
        return true;
    }

private:
    std::vector<QStringList> m_rows;
};

namespace {

class OwnerDrawDelegate : public QStyledItemDelegate {
public:
    explicit OwnerDrawDelegate(OwnerDrawList* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        m_list->paintCell(*painter, option.rect, index.row(), 0);
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // The rows fill the list's width; only the height matters.
        return QSize(1, m_list->defaultRowHeight());
    }

private:
    OwnerDrawList* m_list;
};

// The list's scroll bar. A move of its value repaints the bar only where
// its handle was and where it is now: the list moves it by one row at every
// row a held arrow key passes, and the rest of the bar shows the same at
// any value, but for the arrows at its ends, which a move to or from an end
// of the range changes (the whole bar is repainted then).
class HandleScrollBar : public QScrollBar {
public:
    explicit HandleScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {}

protected:
    void sliderChange(SliderChange change) override
    {
        const auto atAnEnd = [this](int v) { return v <= minimum() || v >= maximum(); };
        if (change != SliderValueChange || !m_handle.isValid() || atAnEnd(m_handleValue) || atAnEnd(value())) {
            m_handle = QRect();
            QScrollBar::sliderChange(change);
            return;
        }
        const QRect handle = handleArea();
        update(QRegion(m_handle).united(handle));
        m_handle = handle;
        m_handleValue = value();
    }
    void paintEvent(QPaintEvent* event) override
    {
        QScrollBar::paintEvent(event);
        m_handle = handleArea();
        m_handleValue = value();
    }
    void resizeEvent(QResizeEvent* event) override
    {
        m_handle = QRect();
        QScrollBar::resizeEvent(event);
    }
    void changeEvent(QEvent* event) override
    {
        m_handle = QRect();
        QScrollBar::changeEvent(event);
    }

private:
    // Where the handle is drawn, across the bar's width, with a few pixels
    // to spare for a style that draws its edge beside it.
    QRect handleArea() const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect handle = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
        return QRect(0, handle.top() - 3, width(), handle.height() + 6) & rect();
    }

    // The handle's area as the bar shows it once the repaints asked for are
    // done, and its value then (no area: the next move repaints the bar).
    QRect m_handle;
    int m_handleValue = 0;
};

} // namespace

OwnerDrawList::OwnerDrawList(int columns, const QString& columnWidths, int defaultRowHeight, QWidget* parent)
    : ListEventsView(parent), m_rowHeight(defaultRowHeight), m_model(new OwnerDrawListModel(this))
{
    const QStringList parts = columnWidths.split(QLatin1Char(','));
    for (int c = 0; c < columns; ++c) {
        bool ok = false;
        const int width = c < parts.size() ? parts.at(c).trimmed().toInt(&ok) : 0;
        m_widths.push_back(ok ? width : (c < parts.size() ? -1 : 0));
    }
    setModel(m_model);
    setItemDelegate(new OwnerDrawDelegate(this));
    setUniformItemSizes(true);
    setSpacing(0);
    setFrameShape(QFrame::NoFrame);
    // The view follows its own bar's moves as it did the bar it replaces.
    auto* bar = new HandleScrollBar(this);
    setVerticalScrollBar(bar);
    connect(bar, &QScrollBar::actionTriggered, this, &OwnerDrawList::verticalScrollbarAction);
    connect(bar, &QScrollBar::valueChanged, this, &OwnerDrawList::verticalScrollbarValueChanged);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setDragEnabled(false);
    setDropIndicatorShown(false);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setSelectionRectVisible(false);
    setMouseTracking(true);
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

OwnerDrawList::~OwnerDrawList() = default;

void OwnerDrawList::setDefaultRowHeight(int height)
{
    m_rowHeight = height;
    // The view keeps the size of its first row for all rows: lay them out
    // again, or they keep their old places.
    doItemsLayout();
    viewport()->update();
}

int OwnerDrawList::rowCount() const
{
    return m_model->rowCount();
}

int OwnerDrawList::columnWidth(int column) const
{
    if (column < 0 || column >= columnCount())
        return 0;
    if (m_widths[size_t(column)] >= 0)
        return m_widths[size_t(column)];
    int fixed = 0;
    int fillers = 0;
    for (int w : m_widths) {
        if (w < 0)
            ++fillers;
        else
            fixed += w;
    }
    return fillers ? qMax(0, viewport()->width() - fixed) / fillers : 0;
}

void OwnerDrawList::addRow(const QString& text)
{
    m_model->append(text);
}

void OwnerDrawList::deleteAllRows()
{
    ++m_generation;
    m_model->clear();
}

QString OwnerDrawList::cellText(int row, int column) const
{
    return m_model->cell(row, column);
}

void OwnerDrawList::setCellText(int row, int column, const QString& text)
{
    if (m_model->setCell(row, column, text))
        invalidateCell(row);
}

int OwnerDrawList::rowFromY(int y) const
{
    const QModelIndex index = indexAt(QPoint(0, y));
    return index.isValid() ? index.row() : -1;
}

int OwnerDrawList::rowTop(int row) const
{
    return visualRect(m_model->index(row)).top();
}

bool OwnerDrawList::isSelected(int row) const
{
    return row >= 0 && row < rowCount() && selectionModel()->isSelected(m_model->index(row));
}

void OwnerDrawList::setSelected(int row, bool selected)
{
    if (row < 0 || row >= rowCount())
        return;
    selectionModel()->select(m_model->index(row),
                             selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

int OwnerDrawList::selectedCount() const
{
    return int(selectionModel()->selectedIndexes().size());
}

void OwnerDrawList::selectRow(int row)
{
    if (row < 0 || row >= rowCount()) {
        selectionModel()->clearSelection();
        return;
    }
    selectionModel()->setCurrentIndex(m_model->index(row), QItemSelectionModel::ClearAndSelect);
}

void OwnerDrawList::invalidateCell(int row)
{
    if (row < 0) {
        viewport()->update();
        return;
    }
    if (row >= rowCount())
        return;
    viewport()->update(visualRect(m_model->index(row)));
}

void OwnerDrawList::invalidateAll()
{
    viewport()->update();
}

void OwnerDrawList::invalidateCellArea(int row, const QRegion& area)
{
    if (row < 0 || row >= rowCount() || area.isEmpty())
        return;
    const QRect cell = visualRect(m_model->index(row));
    const QRegion part = area.translated(cell.topLeft()) & cell;
    if (!part.isEmpty())
        viewport()->update(part);
}

void OwnerDrawList::paintCell(QPainter& painter, const QRect& rect, int row, int column)
{
    const QSize outer = m_cellSize;
    const QRegion outerArea = m_cellArea;
    m_cellSize = rect.size();
    if (m_inPaintEvent && row == rowCount() - 1)
        m_lastRowEnd = rect.bottom() + 1;
    const QRect whole(QPoint(0, 0), rect.size());
    m_cellArea = m_inPaintEvent ? m_paintRegion.translated(-rect.topLeft()).intersected(whole) : QRegion(whole);
    painter.save();
    painter.setClipRect(rect);
    painter.translate(rect.topLeft());
    if (onCellBackgroundPaint)
        onCellBackgroundPaint(painter, row, column);
    painter.restore();
    if (row < rowCount() && onCellTextPaint) {
        painter.save();
        painter.setClipRect(rect);
        painter.translate(rect.topLeft());
        onCellTextPaint(painter, row, column, 0, 0);
        painter.restore();
    }
    m_cellSize = outer;
    m_cellArea = outerArea;
}

void OwnerDrawList::verticalScrollbarValueChanged(int value)
{
    Q_UNUSED(value);
}

void OwnerDrawList::paintEvent(QPaintEvent* event)
{
    m_paintRegion = event->region();
    m_inPaintEvent = true;
    m_lastRowEnd = -1;
    // Counted for all lists together: a number stands for one paint only.
    static quint64 paints = 0;
    m_paintNumber = ++paints;
    QListView::paintEvent(event);
    // The places of the empty rows below the last one are cells too; they
    // are painted after the rows, those the repaint reaches.
    // A painter only when the repaint reaches one of them.
    std::optional<QPainter> painter;
    int top = 0;
    // Where the last row ends: as the view placed it just now when it
    // painted it (a repaint of a part of a row is the common one), else
    // asked of the view.
    if (m_lastRowEnd >= 0)
        top = m_lastRowEnd;
    else if (rowCount() > 0)
        top = visualRect(m_model->index(rowCount() - 1)).bottom() + 1;
    const int width = viewport()->width();
    const int height = viewport()->height();
    for (int row = rowCount(); top < height && m_rowHeight > 0; ++row, top += m_rowHeight) {
        const QRect cell(0, top, width, m_rowHeight);
        if (!m_paintRegion.intersects(cell))
            continue;
        if (!painter)
            painter.emplace(viewport());
        paintCell(*painter, cell, row, 0);
    }
    m_inPaintEvent = false;
    m_lastRowEnd = -1;
    m_paintRegion = QRegion();
}

void OwnerDrawList::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    viewport()->update();
}

void OwnerDrawList::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const quint64 generation = m_generation;
    if (onMouseDown && onMouseDown(p.x(), p.y())) {
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && onCellClick) {
        const int row = rowFromY(p.y());
        if (row >= 0 && onCellClick(row, 0, p.x(), p.y() - rowTop(row))) {
            event->accept();
            return;
        }
    }
    // A handler that rebuilt the rows (a removal) leaves the press to no
    // row: the row under it is another item now.
    if (generation != m_generation) {
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

void OwnerDrawList::dragLeaveEvent(QDragLeaveEvent* event)
{
    event->accept();
}

} // namespace kestrova
