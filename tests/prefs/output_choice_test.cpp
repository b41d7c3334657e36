/*
 * Puts left-over values into the output choices, clears them with initialiseModuleState() and
 * checks what applyStartupChoices() then sets: the MOV preset, the same preset name for the watch
 * folder, and both working folders.
 */
#include "batch/batch_list_view.h"
#include "batch/state_reset.h"
#include "prefs/output_choice.h"
#include "prefs/working_folders.h"

#include <gtest/gtest.h>

using namespace kestrova;

TEST(OutputChoices, StartupChoicesAfterInitialise)
{
    outputChoices().CurrentEncodePreset = QStringLiteral("left over");
    // Starting from 0 shows that the load method of 1 checked at the end was really set.
    outputChoices().WatchFolderEncodeLoadMethode = 0;
    initialiseModuleState();
    EXPECT_TRUE(outputChoices().CurrentEncodePreset.isEmpty());

    applyStartupChoices();
    EXPECT_EQ(batchListView().SelectedBatchIndex, -1);
    EXPECT_EQ(outputChoices().CurrentEncodeContainer, QStringLiteral("MOV"));
    EXPECT_EQ(outputChoices().CurrentEncodePreset, QStringLiteral("MOV Container [.mov]"));
    EXPECT_EQ(outputChoices().CurrentEncodePresetName, QStringLiteral("MOV Container [.mov]"));
    EXPECT_EQ(outputChoices().CurrentEncodeLoadMethode, 1);
    EXPECT_EQ(outputChoices().WatchFolderEncodepresetName, outputChoices().CurrentEncodePresetName);
    EXPECT_EQ(outputChoices().WatchFolderEncodeLoadMethode, 1);
    ASSERT_NE(workingFolders().OutputPath, nullptr);
    ASSERT_NE(workingFolders().AddFilesFolder, nullptr);
}
