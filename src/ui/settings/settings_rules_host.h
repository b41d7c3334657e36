#pragma once

// The settings windows' answer to the format rules (rules/rules_host.h):
// the rules point the windows at the selected item and set their controls
// by name ("WindowVideoSettings.VideoCRF"). The main window installs it.

#include "rules/rules_host.h"

namespace kestrova {

RulesHost& SettingsWindowsRulesHost();

// Points every settings window at `item`: the general window (and its
// subtitle SelectedSubtitleIndex), the video, audio (stream
// SelectedAudioStreamIndex) and advanced windows and the Metadata page.
void AimSettingsWindowsAt(const BatchItemPtr& item);

} // namespace kestrova
