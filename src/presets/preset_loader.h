#pragma once

#include "records/records.h"

namespace kestrova {

// Reads the preset file presetName + ".prf" into the selected batch item:
// from the per-user folder (source 0) or from the "Presets" folder beside
// the program (source 1). Makes it the current preset. Returns true when the
// file was read.
bool LoadPreset(const QString& presetName, Integer source);

} // namespace kestrova
