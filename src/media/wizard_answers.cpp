#include "media/wizard_answers.h"

#include "batch/module_state.h"

namespace kestrova {

WizardAnswers& wizardAnswers()
{
    static WizardAnswers answers;
    return answers;
}

static const ModuleStateReset resetWizardAnswers([] { wizardAnswers() = {}; });

} // namespace kestrova
