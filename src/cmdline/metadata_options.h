#pragma once

#include "cmdline/common/command_line_build.h"
#include "records/records_fwd.h"

namespace kestrova {

// The metadata piece: " -map_metadata " choices, the text tags of the item's
// metadata record (each value one quoted argument) and the creation time.
// Empty for an item without a metadata record.
QString BuildMetadataOptions(CommandLineBuild& build);

// The creation-time option by the general choice (1 now, 2 the source's
// original time), shared with the container piece.
QString creationTimeOption(const BatchItem& item);

} // namespace kestrova
