/*
 * Checks that page selection starts at 0 and refuses an index equal to the page count, 3.
 */
#include "controls/page_panel.h"

#include <gtest/gtest.h>

using namespace kestrova;

TEST(PagePanelTest, SelectsOnlyExistingPages)
{
    PagePanel panel(3);
    EXPECT_EQ(panel.selectedPanelIndex(), 0);
    panel.setSelectedPanelIndex(2);
    EXPECT_EQ(panel.selectedPanelIndex(), 2);
    panel.setSelectedPanelIndex(3);
    EXPECT_EQ(panel.selectedPanelIndex(), 2);
}
