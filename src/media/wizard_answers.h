#pragma once

// The answers of the import's subtitle question and of the subtitle and
// passthru wizards, which the import and the wizards' windows hand on to the
// records they fill.

#include "records/record_types.h"

namespace kestrova {

struct WizardAnswers {
    Boolean WizardSubtitlesSoft = false;
    Boolean WizardSubtitlesHard = false;
    Boolean WizardAudioPassthru = false;
    Boolean WizardVideoPassthru = false;
    Integer WizardPassthruState = 0;
};

// The program's one set of answers (main thread); back to the first values
// with InitialiseModuleState.
WizardAnswers& wizardAnswers();

} // namespace kestrova
