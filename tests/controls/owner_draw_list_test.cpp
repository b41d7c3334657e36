#include "controls/owner_draw_list.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>

#include <numeric>
#include <set>
#include <vector>

using namespace kestrova;

namespace {

// A list of `rows` rows that notes the paint number each cell sees.
struct NotingList {
    OwnerDrawList list{1, QStringLiteral("*"), 20};
    std::vector<quint64> seen;

    explicit NotingList(int rows)
    {
        for (int r = 0; r < rows; ++r)
            list.addRow(QStringLiteral("row %1").arg(r));
        list.onCellTextPaint = [this](QPainter&, int, int, int, int) {
            seen.push_back(list.paintNumber());
            return false;
        };
        list.resize(200, 100);
        list.show();
        QCoreApplication::processEvents();
    }
    // The numbers the cells of one real repaint of the whole list saw.
    std::vector<quint64> repaint()
    {
        seen.clear();
        list.viewport()->repaint();
        return seen;
    }
};

// The regions of the paint events of the widgets it watches.
class PaintRegions : public QObject {
public:
    std::vector<QRegion> regions;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            regions.push_back(static_cast<QPaintEvent*>(event)->region());
        return false;
    }
};

} // namespace

TEST(OwnerDrawListTest, TheCellsOfOnePaintEventShareANumberNoOtherPaintHas)
{
    NotingList first(3);
    NotingList second(3);
    std::set<quint64> numbers;
    for (NotingList* list : {&first, &second, &first, &second}) {
        const std::vector<quint64> cells = list->repaint();
        ASSERT_EQ(cells.size(), 3u);
        EXPECT_NE(cells[0], 0u);
        EXPECT_EQ(std::set<quint64>(cells.begin(), cells.end()).size(), 1u) << "one number for the whole event";
        EXPECT_TRUE(numbers.insert(cells[0]).second) << "a number seen in an earlier paint, of this or another list";
    }

    // A cell painted outside a paint event (an image, a test) sees none.
    first.seen.clear();
    QImage image(200, 20, QImage::Format_RGB32);
    QPainter g(&image);
    first.list.paintCell(g, QRect(0, 0, 200, 20), 0, 0);
    g.end();
    EXPECT_EQ(first.seen, std::vector<quint64>{0});
}

// The places below the last row are cells too: whatever part of the list a
// repaint reaches, each empty cell it reaches is painted at its own place,
// the one after the last row's (whether that paint drew the last row or not).
TEST(OwnerDrawListTest, EmptyCellsBelowTheLastRowArePaintedAtTheirPlaces)
{
    OwnerDrawList list{1, QStringLiteral("*"), 20};
    for (int r = 0; r < 2; ++r)
        list.addRow(QStringLiteral("row %1").arg(r));
    std::vector<std::pair<int, int>> cells; // row, top
    list.onCellBackgroundPaint = [&cells](QPainter& g, int row, int) {
        cells.emplace_back(row, int(g.transform().dy()));
        return false;
    };
    list.resize(200, 100);
    list.show();
    QCoreApplication::processEvents();

    struct Case {
        const char* what;
        QRegion area;
        std::vector<std::pair<int, int>> painted;
    };
    const std::vector<Case> cases = {
        {"the whole list", QRegion(0, 0, 200, 100), {{0, 0}, {1, 20}, {2, 40}, {3, 60}, {4, 80}}},
        {"a part of the last row", QRegion(10, 25, 30, 5), {{1, 20}}},
        {"a part of the last row and below", QRegion(10, 25, 30, 30), {{1, 20}, {2, 40}}},
        {"below the rows only", QRegion(10, 65, 30, 30), {{3, 60}, {4, 80}}},
        {"across the last row's end", QRegion(0, 39, 200, 2), {{1, 20}, {2, 40}}},
    };
    for (const Case& c : cases) {
        cells.clear();
        list.viewport()->repaint(c.area);
        EXPECT_EQ(cells, c.painted) << c.what;
    }
}

// A move of the list's value repaints its scroll bar only where the handle
// was and where it is, and the bar then shows what a whole repaint of it
// shows; a move to or from an end of the range (whose arrow changes)
// repaints the whole bar.
TEST(OwnerDrawListTest, AScrollMoveRepaintsTheScrollBarWhereItsHandleWasAndIs)
{
    OwnerDrawList list{1, QStringLiteral("*"), 20};
    for (int r = 0; r < 200; ++r)
        list.addRow(QStringLiteral("row %1").arg(r));
    list.resize(200, 300);
    list.show();
    QScrollBar& bar = *list.verticalScrollBar();
    ASSERT_TRUE(test::runEventsUntil([&] { return bar.isVisible() && bar.maximum() > 100; }));
    PaintRegions painted;
    bar.installEventFilter(&painted);
    const auto shown = [&] {
        const QPoint at = bar.mapTo(&list, QPoint(0, 0));
        return list.screen()->grabWindow(list.winId(), at.x(), at.y(), bar.width(), bar.height()).toImage();
    };

    struct Case {
        const char* what;
        int value;
        bool wholeBar;
    };
    const Case cases[] = {
        {"a row down from the top", 1, true},
        {"a row down", 2, false},
        {"ten rows down", 12, false},
        {"a row up", 11, false},
        {"to the end", bar.maximum(), true},
        {"a row up from the end", bar.maximum() - 1, true},
        {"to the middle", bar.maximum() / 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        painted.regions.clear();
        bar.setValue(c.value);
        ASSERT_TRUE(test::runEventsUntil([&] { return !painted.regions.empty(); }));
        QCoreApplication::processEvents();
        const QRegion area = std::accumulate(painted.regions.begin(), painted.regions.end(), QRegion());
        if (c.wholeBar) {
            EXPECT_EQ(area, QRegion(bar.rect()));
        } else {
            int pixels = 0;
            for (const QRect& r : area)
                pixels += r.width() * r.height();
            EXPECT_LT(pixels, bar.width() * bar.height() / 3);
        }
        EXPECT_EQ(shown(), bar.grab().toImage().convertToFormat(shown().format()));
    }
}
