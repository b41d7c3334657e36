/*
 * Fills the shared window places with other values, then checks that initialiseModuleState() puts
 * four of them back to 50 or 0.
 */
#include "batch/state_reset.h"
#include "prefs/window_places.h"

#include <gtest/gtest.h>

using namespace kestrova;

TEST(WindowPlaces, FirstValuesAfterInitialise)
{
    windowPlaces() = {1, 2, 3, 4, 5, 6, 7, 8};
    initialiseModuleState();
    EXPECT_EQ(windowPlaces().AdvancedWindowTop, 50);
    EXPECT_EQ(windowPlaces().FiltersWindowTop, 50);
    EXPECT_EQ(windowPlaces().SettingsWindowTop, 0);
    EXPECT_EQ(windowPlaces().SettingsWindowSavedLeft, 0);
}
