/*
 * Keeps a three-column table whose second and third columns are read back as size and bitrate
 * pairs. New rows go to the end and take their number from a running counter, not from their
 * position. Text is read and written through helpers that accept a missing cell, so a gap reads as
 * an empty string.
 */
#include "ui/settings/dash_list.h"

#include "app/theme.h"
#include "cmdline/common/build_request.h"

#include <QHeaderView>

namespace kestrova {

namespace {

QTableWidgetItem* cell(const QString& text, bool editable)
{
    auto* item = new QTableWidgetItem(text);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable)
        flags |= Qt::ItemIsEditable;
    // Replaces the flags a new item starts with, which include editing; without this the number
    // cells could be typed over.
    item->setFlags(flags);
    return item;
}

} // namespace

DashList::DashList(QWidget* parent) : QTableWidget(0, 3, parent)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(30);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::SelectedClicked);
    setShowGrid(false);
    // The cells have no background of their own; their text takes the
    // theme's text colour.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, ThemeTextColor);
    setPalette(palette);
}

void DashList::addRepresentation(const QString& size, const QString& bitrate, bool bitrateEditable)
{
    const int row = rowCount();
    insertRow(row);
    // With rows 1, 2 and 3, removing 2 leaves 1 and 3 as they are, and the next row becomes 4.
    setItem(row, 0, cell(QString::number(m_nextNumber++), false));
    setItem(row, 1, cell(size, true));
    setItem(row, 2, cell(bitrate, bitrateEditable));
}

void DashList::removeSelected()
{
    // Runs upwards because removeRow shifts the later rows down by one: going forwards, removing
    // row 1 would put row 2 at index 1 and skip it. Selection works on whole rows, so column 0
    // answers for the row.
    for (int row = rowCount() - 1; row >= 0; --row) {
        const QTableWidgetItem* first = item(row, 0);
        if (first && first->isSelected())
            removeRow(row);
    }
    // A list emptied by hand counts its rows from 1 again.
    if (rowCount() == 0)
        m_nextNumber = 1;
}

QString DashList::cellText(int row, int column) const
{
    const QTableWidgetItem* c = item(row, column);
    return c ? c->text() : QString();
}

void DashList::setCellText(int row, int column, const QString& text)
{
    if (QTableWidgetItem* c = item(row, column))
        c->setText(text);
}

std::vector<DashRepresentation> DashList::representations() const
{
    std::vector<DashRepresentation> rows;
    rows.reserve(size_t(rowCount()));
    for (int row = 0; row < rowCount(); ++row)
        rows.push_back({cellText(row, 1), cellText(row, 2)});
    return rows;
}

} // namespace kestrova
