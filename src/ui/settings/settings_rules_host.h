#pragma once

// The settings windows' answer to the format rules (rules/rules_host.h):
// the rules make an item the windows' target and set their controls by
// window and name, each set running the control's handler as a user's
// change does. The main window installs it.

#include "rules/rules_host.h"

namespace kestrova {

RulesHost& SettingsWindowsRulesHost();

// Points every settings window at `item`: the general window (and its
// subtitle SelectedSubtitleIndex), the video window, the audio window (at
// stream audioStreamIndex), the advanced window and the Metadata page.
void AimSettingsWindowsAt(const BatchItemPtr& item, Integer audioStreamIndex);

} // namespace kestrova
