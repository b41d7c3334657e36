/*
 * Fills the shared wizard answers with true flags and a 2, so the checks pass only if
 * initialiseModuleState() really clears them.
 */
#include "batch/state_reset.h"
#include "media/wizard_answers.h"

#include <gtest/gtest.h>

using namespace kestrova;

TEST(WizardAnswers, FirstValuesAfterInitialise)
{
    wizardAnswers() = {true, true, true, true, 2};
    initialiseModuleState();
    EXPECT_FALSE(wizardAnswers().WizardSubtitlesSoft || wizardAnswers().WizardSubtitlesHard);
    EXPECT_FALSE(wizardAnswers().WizardAudioPassthru || wizardAnswers().WizardVideoPassthru);
    EXPECT_EQ(wizardAnswers().WizardPassthruState, 0);
}
