#pragma once

#include "cmdline/common/command_line_build.h"
#include "records/records_fwd.h"

namespace kestrova {

// The container piece: the muxer for formats ffmpeg would not pick from the
// extension, the video tag, the muxing queue, the brand, " -f ipod" for
// ringtones and, for items without a metadata record, the creation time.
// Reads VideoPassthru, which the video codec builder set in this build.
QString BuildContainerOptions(CommandLineBuild& build);

} // namespace kestrova
