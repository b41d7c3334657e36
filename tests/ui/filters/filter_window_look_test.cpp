// The look of the video filter window: each filter's page at the size its
// route gives, in both appearances; the screenshots are kept under the
// build folder ("screenshots") for a person to look at.

#include "controls/screen_keeper.h"
#include "ui/settings/look_helpers.h"

#include "ui/filters/filter_pages.h"

#include <QFontMetrics>
#include <QLabel>

using namespace kestrova;
using namespace kestrova::test;

using FilterWindowLookTest = AppearanceLookTest;

TEST_P(FilterWindowLookTest, EveryPageFitsItsWindowAndItsLabelsRead)
{
    WindowFilters& w = WindowFilters::instance();
    std::map<int, int> heights; // page -> the height its route gives
    for (const FilterRoute& route : filterRoutes()) {
        if (!route.audio)
            heights.emplace(route.page, route.height);
    }
    EXPECT_EQ(heights.at(83), 200);
    EXPECT_EQ(heights.at(84), 380);

    for (const FilterPageTable& table : filterFormPages()) {
        if (!heights.count(table.page))
            continue; // the metadata page, opened by the summary list
        SCOPED_TRACE("page " + std::to_string(table.page));
        const int height = heights.at(table.page);
        ASSERT_TRUE(ShowFilterSettingsPage(QStringLiteral(" ") + QString::fromLatin1(filterRoutes()[0].name)));
        w.PagePanelFilters->setSelectedPanelIndex(table.page);
        resizeWindow(w, 480, height);
        QCoreApplication::processEvents();
        const QImage shot = w.grab().toImage();
        shot.save(screenshotFolder()
                  + QStringLiteral("/filters-page%1%2.png")
                        .arg(table.page, 2, 10, QLatin1Char('0'))
                        .arg(dark ? QStringLiteral("-dark") : QStringLiteral("-light")));
        const QRect window(0, 0, 480, height);
        for (const FilterControlRow& row : table.rows) {
            SCOPED_TRACE(row.name);
            QWidget* control = w.findChild<QWidget*>(QString::fromLatin1(row.name));
            ASSERT_NE(control, nullptr);
            const QRect at(control->mapTo(&w, QPoint(0, 0)), control->size());
            EXPECT_TRUE(window.contains(at)) << at.x() << "," << at.y() << " " << at.width() << "x" << at.height();
            auto* label = qobject_cast<QLabel*>(control);
            if (!label || label->text().isEmpty())
                continue;
            EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->width());
            EXPECT_TRUE(showsColour(shot, at, ThemeTextColor));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Appearances, FilterWindowLookTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Dark" : "Light"; });
