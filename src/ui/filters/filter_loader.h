#pragma once

// Filling both filter windows from one filter record of an item.

#include "records/records.h"

namespace kestrova {

// False (nothing changed) when the item has no filter records; otherwise
// CurrentFilterIndex becomes filterIndex and every control of the filter
// windows is set from that record with LoadingSettings raised, so that the
// controls' handlers store nothing but still bring their pages' dependent
// controls into line. The window stores later changes into that record.
// Sizes, titles, pages and visibility stay as they are. An index outside
// the chain raises OutOfBoundsException.
bool LoadFilterSettings(Integer itemIndex, Integer filterIndex);

} // namespace kestrova
