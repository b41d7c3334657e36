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
