#pragma once

// The owner-drawn lists of the main window (the batch list and the settings
// summary): every row is painted by the window's handlers
// (CellBackgroundPaint, then CellTextPaint), also the places of the empty
// rows below the last row, which are painted after the rows. Rows hold only
// text cells (any number of columns, the hidden ones included); the list
// draws no selection, focus or hover of its own.
//
// It scrolls by whole rows, so the visible rows always start at the top of
// the list. Its other events answer as the handlers expect: MouseDown and
// CellClick returning true keep the list from handling the press itself,
// KeyDown returning true keeps the key from the list, DragOver returning
// true refuses the drop. Keys held down (auto-repeat) reach no handler.

#include <QListView>

#include "controls/list_events.h"

#include <QRegion>

#include <vector>

namespace kestrova {

class OwnerDrawListModel;

class OwnerDrawList : public ListEventsView<QListView> {
    Q_OBJECT
public:
    // columnWidths as "*,0,0": "*" fills the width, numbers are pixels.
    OwnerDrawList(int columns, const QString& columnWidths, int defaultRowHeight, QWidget* parent = nullptr);
    ~OwnerDrawList() override;

    int defaultRowHeight() const { return m_rowHeight; }
    // Every row takes the new height at once (the rows are laid out again).
    void setDefaultRowHeight(int height);

    int rowCount() const;
    int lastIndex() const { return rowCount() - 1; }
    int columnCount() const { return int(m_widths.size()); }
    int columnWidth(int column) const;

    // Adds a row whose column 0 holds text (the other columns empty).
    void addRow(const QString& text);
    void deleteAllRows();
    // "" outside the rows; any column may be read and written, also those
    // without width.
    QString cellText(int row, int column) const;
    void setCellText(int row, int column, const QString& text);

    // The row under a point of the list, -1 below the last row.
    int rowFromY(int y) const;
    // The top of a row in the list's coordinates.
    int rowTop(int row) const;

    // The selection of the rows.
    bool isSelected(int row) const;
    void setSelected(int row, bool selected);
    int selectedCount() const;
    // Selects only this row (none for an index outside the rows).
    void selectRow(int row);

    // Repaint requests: one row (-1: every row), or the whole list.
    void invalidateCell(int row);
    void invalidateAll();
    // A repaint of part of one row: `area` in the row's own coordinates.
    void invalidateCellArea(int row, const QRegion& area);

    // The size of the cell being painted (valid inside the paint handlers).
    QSize paintingCellSize() const { return m_cellSize; }
    // What of that cell the paint must draw, in the cell's coordinates: the
    // part of it that the repaint asked for (the whole cell outside a paint
    // event). Drawing elsewhere is clipped away.
    const QRegion& paintingCellArea() const { return m_cellArea; }

    // The number of the paint event being handled: every cell one paint
    // event draws sees the same one, no other paint event of any list in
    // the program sees it again; a cell painted outside one sees 0.
    quint64 paintNumber() const { return m_inPaintEvent ? m_paintNumber : 0; }

    // Paints one cell the way the list does (tests and the delegate); rect
    // is in the painter's coordinates.
    void paintCell(QPainter& painter, const QRect& rect, int row, int column);

protected:
    // The view's own reaction to a scroll is to move its hover index to the
    // row now under the pointer, repainting the row it leaves and the row
    // it reaches; the rows here draw their own hover (onMouseMove), so a
    // scroll repaints only what it shows anew.
    void verticalScrollbarValueChanged(int value) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;

private:
    std::vector<int> m_widths; // -1 fills the rest
    int m_rowHeight;
    OwnerDrawListModel* m_model;
    QSize m_cellSize;
    QRegion m_cellArea;
    QRegion m_paintRegion; // the paint event's, while it is painted
    bool m_inPaintEvent = false;
    // Below the last row, as the view's paint of that row placed it (-1: the
    // paint did not reach it).
    int m_lastRowEnd = -1;
    quint64 m_paintNumber = 0;
    quint64 m_generation = 0; // counts the rebuilds of the rows
};

} // namespace kestrova
