#pragma once

// The settings windows as the format rules reach them.
//
// The program's host of the rules is the values host (rules/rule_values.h)
// with the windows as its display: the rules store into the item's records
// without a window, and the windows only show the rules' values, with
// LoadingSettings raised, when they show that item (the selected one). The
// main window installs it.
//
// The windows' own host sets the controls by window and name, each set
// running the control's handler as a user's change does; the program uses
// it only for display. (Tests drive it with LoadingSettings down to prove
// that the values host stores what the windows' handlers store.)

#include "rules/rule_values.h"

class QWidget;

namespace kestrova {

// The program's host: the values host shown in the settings windows.
RulesHost& settingsRulesHost();
// The settings windows' own host, the display of settingsRulesHost().
RuleDisplay& settingsWindowsRulesHost();

// The control a rule step names: looked up in its window, or in the panel of
// the advanced window that holds it. Null when there is none.
QWidget* settingsRuleControl(const RuleControl& control);

// Points every settings window at `item`: the general window (and its
// subtitle editingSelection().SelectedSubtitleIndex), the video window, the audio window (at
// stream audioStreamIndex), the advanced window and the Metadata page.
void aimSettingsWindowsAt(const BatchItemPtr& item, qint64 audioStreamIndex);

} // namespace kestrova
