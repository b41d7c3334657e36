#pragma once

// The settings windows' answer to the format rules (rules/rules_host.h):
// the rules make an item the windows' target and set their controls by
// window and name, each set running the control's handler as a user's
// change does. The main window installs it.

#include "rules/rules_host.h"

class QWidget;

namespace kestrova {

RulesHost& settingsWindowsRulesHost();

// The control a rule step names: looked up in its window, or in the panel of
// the advanced window that holds it. Null when there is none.
QWidget* settingsRuleControl(const RuleControl& control);

// Points every settings window at `item`: the general window (and its
// subtitle editingSelection().SelectedSubtitleIndex), the video window, the audio window (at
// stream audioStreamIndex), the advanced window and the Metadata page.
void aimSettingsWindowsAt(const BatchItemPtr& item, qint64 audioStreamIndex);

} // namespace kestrova
