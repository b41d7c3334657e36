/*
 * Checks that initialiseModuleState puts the settings guards back to false.
 */
#include "batch/state_reset.h"
#include "prefs/settings_file.h"

#include <gtest/gtest.h>

using namespace kestrova;

TEST(SettingsGuards, FirstValuesAfterInitialise)
{
    // Set to true first, so a guard the initialiser leaves alone fails below.
    settingsGuards() = {true, true, true, true};
    initialiseModuleState();
    EXPECT_FALSE(settingsGuards().SavingSettings);
    EXPECT_FALSE(settingsGuards().UnhandledExceptionOccurred);
    EXPECT_FALSE(settingsGuards().SettingsWereReset);
    EXPECT_FALSE(settingsGuards().DamagedFileNotKept);
}
