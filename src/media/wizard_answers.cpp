/*
 * Keeps the answers in a function-local static, built on first use, and registers their reset.
 */
#include "media/wizard_answers.h"

#include "batch/state_reset.h"

namespace kestrova {

WizardAnswers& wizardAnswers()
{
    static WizardAnswers answers;
    return answers;
}

static const ModuleStateReset resetWizardAnswers([] { wizardAnswers() = {}; });

} // namespace kestrova
