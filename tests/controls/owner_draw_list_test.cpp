#include "controls/owner_draw_list.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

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
