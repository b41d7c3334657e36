#pragma once

#include "records/records.h"

namespace kestrova {

// Refuses (CommandLineBuildError naming the setting) an item whose choices
// its video encoder or container does not take on this ffmpeg: a popup row
// the encoder has no value for, a tool it does not have, a switch whose
// companion is missing, a stream copy the container cannot hold.
void CheckEncoderChoices(const batchObject& item);

} // namespace kestrova
