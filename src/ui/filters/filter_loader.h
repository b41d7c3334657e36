#pragma once

// Filling both filter windows from one filter record of an item.

#include "records/records.h"

namespace kestrova {

// False (nothing changed) when the item has no filter records; otherwise
// CurrentFilterIndex becomes filterIndex and both windows are filled from
// that record with LoadingSettings raised. Sizes, titles, pages and
// visibility stay as they are. Not built yet: the windows' filter
// controls, so there is nothing to fill.
bool LoadFilterSettings(Integer itemIndex, Integer filterIndex);

} // namespace kestrova
