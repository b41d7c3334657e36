// The Chapters page: the chapter options stored at once into the target
// item's chapters record, and the chapter list, built by hand with "+" and
// "-" or generated at an interval. The list lives only in the window until
// the window closes on this page (Event_CancelClose writes it).

#include "ui/settings/window_settings.h"

#include "batch/flag_scope.h"
#include "batch/time_helpers.h"
#include "records/chapters_record.h"

#include <QLineEdit>
#include <QPainter>

namespace kestrova {

namespace {

enum Column { NumberColumn = 0, TitleColumn = 1, StartColumn = 2, EndColumn = 3, BaseColumn = 4 };

const QString kGeneratedBase = QStringLiteral("1/10000");
const QString kWholeSeconds = QStringLiteral("1/1");
const QString kZeroTime = QStringLiteral("00:00:00.000");

// The whole seconds of a chapter time text.
qint64 wholeSeconds(const QString& time)
{
    return TextToChapterTime(time, kWholeSeconds).toLongLong();
}

QString timeOfSeconds(qint64 seconds)
{
    return ChapterTimeToText(seconds, kWholeSeconds);
}

QString chapterTitle(int position)
{
    return QStringLiteral("Chapter  ") + QString::number(position);
}

} // namespace

// ---------------------------------------------------------------- the list

QString WindowSettings::endText() const
{
    const BatchItemPtr item = m_item.item();
    return (item ? item->PlayTime : QString()) + QLatin1Char('0');
}

void WindowSettings::appendChapterRow(const ChapterRow& row, bool timesEditable)
{
    ListBox& list = *Convert_ChapterListbox;
    const int number = list.lastIndex() + 2;
    list.addRow(QString::number(number));
    const int r = list.lastIndex();
    list.setCellText(r, TitleColumn, row.title);
    list.setCellText(r, StartColumn, row.start);
    list.setCellText(r, EndColumn, row.end);
    list.setCellText(r, BaseColumn, row.timeBase);
    for (int column = 0; column < list.columnCount(); ++column) {
        QTableWidgetItem* cell = list.item(r, column);
        const bool editable =
            column == TitleColumn || (timesEditable && (column == StartColumn || column == EndColumn));
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (editable)
            flags |= Qt::ItemIsEditable;
        cell->setFlags(flags);
    }
}

std::vector<ChapterRow> WindowSettings::chapterRows()
{
    ListBox& list = *Convert_ChapterListbox;
    // An edit still open in a cell counts: moving the current cell away
    // commits it.
    for (const QLineEdit* editor : list.viewport()->findChildren<QLineEdit*>()) {
        if (!editor->isHidden()) {
            list.setCurrentIndex(QModelIndex());
            break;
        }
    }
    std::vector<ChapterRow> rows;
    rows.reserve(size_t(list.rowCount()));
    for (int r = 0; r < list.rowCount(); ++r)
        rows.push_back({list.cellText(r, TitleColumn), list.cellText(r, StartColumn), list.cellText(r, EndColumn),
                        list.cellText(r, BaseColumn)});
    return rows;
}

void WindowSettings::showChapterRows(const std::vector<ChapterRow>& rows)
{
    Convert_ChapterListbox->deleteAllRows();
    for (const ChapterRow& row : rows)
        appendChapterRow(row, true);
}

void WindowSettings::paintChapterCell(QPainter& g, int row, int column)
{
    ListBox& list = *Convert_ChapterListbox;
    const QRect cell(0, 0, list.columnWidth(column), list.rowHeight(row));
    const bool selected = list.selectionModel() && list.selectionModel()->isRowSelected(row, QModelIndex());
    g.setPen(selected ? list.palette().color(QPalette::HighlightedText) : formTextColor());
    g.setFont(list.font());
    g.drawText(cell.adjusted(4, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
               g.fontMetrics().elidedText(list.cellText(row, column), Qt::ElideRight, cell.width() - 6));
}

void WindowSettings::tickChapterMarkers(bool on)
{
    // The box reports its changes; setting the value it holds is none.
    if (Convert_CreateChapterMarkers->value() != on)
        Convert_CreateChapterMarkers->setValue(on);
}

// ---------------------------------------------------------------- options

void WindowSettings::Convert_NotCopyChapters_Action()
{
    storeField(chapters(), &ChaptersObject::ChaptersNotCopyChapters, Convert_NotCopyChapters->value());
}

void WindowSettings::Convert_ChaptersEncodeSelectedChapter_Action()
{
    storeField(chapters(), &ChaptersObject::ChaptersEncodeSelectedChapter,
               Convert_ChaptersEncodeSelectedChapter->value());
}

void WindowSettings::Convert_ChapterSelector_Change()
{
    storeField(chapters(), &ChaptersObject::ChaptersSelected, Convert_ChapterSelector->selectedRowIndex());
}

void WindowSettings::Convert_CreateChapterMarkers_Action()
{
    // Markers ticked with no interval shown: the list is made at one-minute
    // steps; ticked on an empty list, at the interval shown. Not while a
    // loader shows the box, which would replace the chapters just read.
    if (!LoadingSettings && Convert_CreateChapterMarkers->value()) {
        if (ChapterIntervalSelector->selectedRowIndex() == 0)
            ChapterIntervalSelector->setSelectedRowIndex(1);
        else if (Convert_ChapterListbox->rowCount() == 0)
            ChapterIntervalSelector_Change();
    }
    storeField(chapters(), &ChaptersObject::ChaptersCreateChapterMarkers, Convert_CreateChapterMarkers->value());
}

// ---------------------------------------------------------------- editing the list

void WindowSettings::ChapterIntervalSelector_Change()
{
    static const qint64 intervals[] = {0, 60, 300, 600, 900, 1800};
    const int row = ChapterIntervalSelector->selectedRowIndex();
    if (row < 1 || row > 5)
        return;
    const qint64 interval = intervals[row];
    Convert_ChapterListbox->deleteAllRows();
    const QString end = endText();
    const qint64 count = wholeSeconds(end) / interval;
    const double seconds = timeTextSeconds(end);
    for (qint64 k = 0; k <= count; ++k) {
        // An item of a whole number of intervals ends with the last one:
        // no chapter of no length follows it.
        if (k > 0 && double(interval * k) >= seconds)
            break;
        const int position = Convert_ChapterListbox->rowCount() + 1;
        appendChapterRow({chapterTitle(position), timeOfSeconds(interval * k),
                          k == count ? end : timeOfSeconds(interval * (k + 1)), kGeneratedBase},
                         true);
    }
    tickChapterMarkers(true);
}

void WindowSettings::AddChapterButton_Action()
{
    ListBox& list = *Convert_ChapterListbox;
    const int position = list.rowCount() + 1;
    const QString end = endText();
    if (list.rowCount() == 0) {
        appendChapterRow({chapterTitle(position), kZeroTime, end, kGeneratedBase}, true);
    } else {
        // The new chapter takes the second half of the last one, cut in whole
        // seconds, and runs to the item's end.
        const int previous = list.lastIndex();
        const qint64 from = wholeSeconds(list.cellText(previous, StartColumn));
        const qint64 to = wholeSeconds(list.cellText(previous, EndColumn));
        const QString split = timeOfSeconds((from + to) / 2);
        list.setCellText(previous, EndColumn, split);
        appendChapterRow({chapterTitle(position), split, end, list.cellText(previous, BaseColumn)}, true);
    }
    tickChapterMarkers(true);
}

void WindowSettings::RemoveChapterButton_Action()
{
    ListBox& list = *Convert_ChapterListbox;
    for (int r = list.lastIndex(); r >= 0; --r) {
        if (list.selectionModel()->isRowSelected(r, QModelIndex()))
            list.removeRow(r);
    }
    if (list.rowCount() == 0)
        tickChapterMarkers(false);
}

} // namespace kestrova
