#pragma once

// The answers of the import's subtitle question and of the subtitle and
// passthru wizards, which the import and the wizards' windows hand on to the
// records they fill.

#include "records/record_types.h"

namespace kestrova {

struct WizardAnswers {
    bool WizardSubtitlesSoft = false;
    bool WizardSubtitlesHard = false;
    bool WizardAudioPassthru = false;
    bool WizardVideoPassthru = false;
    qint64 WizardPassthruState = 0;
};

// The program's one set of answers (main thread); back to the first values
// with InitialiseModuleState.
WizardAnswers& wizardAnswers();

} // namespace kestrova
