#pragma once

#include "cmdline/common/command_line_build.h"
#include "records/records_fwd.h"

namespace kestrova {

// The general piece: bitstream filters, " -movflags ", chapter options, the
// copy of all streams or data streams and " -shortest". Appends
// " -noautorotate", " -probesize " and " -analyzeduration " to
// InputOptionsPiece and raises DropStreamMapping when all streams are copied.
QString BuildGeneralOptions(CommandLineBuild& build);

} // namespace kestrova
