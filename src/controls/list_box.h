#pragma once

// An owner-drawn list: every cell is painted by the window's handlers
// (CellBackgroundPaint, then CellTextPaint), also the cells of the empty
// rows below the last row, which a list without rows is made of. Its other
// events answer as the handlers expect: CellClick and MouseDown returning
// true keep the list from handling the press itself, KeyDown returning true
// keeps the key from the list, DragOver returning true refuses the drop.

#include <QTableWidget>

#include "controls/list_events.h"

namespace kestrova {

class ListBox : public ListEventsView<QTableWidget> {
    Q_OBJECT
public:
    // columnWidths as "*,0,0": "*" fills the width, numbers are pixels.
    ListBox(int columns, const QString& columnWidths, int defaultRowHeight, QWidget* parent = nullptr);

    int defaultRowHeight() const { return m_rowHeight; }
    void setDefaultRowHeight(int height);
    int lastIndex() const { return rowCount() - 1; }

    // Adds a row whose column 0 holds text (the other columns empty).
    void addRow(const QString& text);
    void deleteAllRows() { setRowCount(0); }
    QString cellText(int row, int column) const;
    void setCellText(int row, int column, const QString& text);
    // The row under a point of the list's viewport, -1 below the last row.
    int rowFromY(int y) const;

    // Paints one cell the way the list does (tests and the delegate).
    void paintCell(QPainter& painter, const QRect& rect, int row, int column);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void applyColumnWidths();

    QList<int> m_widths; // -1 fills the rest
    int m_rowHeight;
};

} // namespace kestrova
