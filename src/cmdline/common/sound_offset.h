#pragma once

#include "records/records_fwd.h"

namespace kestrova {

// Whether the item's line lays its sound on the clock from the picture's
// start, its lead-in and gaps as silence: its first sound is encoded (not
// copied) into a file that keeps no start of its own for a sound stream.
// A DV frame carries its share of the sound from the first frame on; an
// AVI or a RealMedia file is played with its sound from the picture's
// start, so a sound that starts a second late would be heard a second
// early.
bool padsSoundLeadIn(const BatchItem& item);

} // namespace kestrova
