#pragma once

#include "cmdline/common/command_line_build.h"
#include "records/records_fwd.h"

namespace kestrova {

// The general piece: bitstream filters, " -movflags ", chapter options, the
// copy of all streams or data streams and " -shortest". Appends
// " -noautorotate", " -probesize " and " -analyzeduration " to
// InputOptionsPiece and raises DropStreamMapping when all streams are copied.
QString BuildGeneralOptions(CommandLineBuild& build);

// Whether a copied H.264 or HEVC stream needs its start codes written for
// the container (the muxers of AVI and of MPEG's program streams take them
// only, and do not convert the stream themselves): the general piece then
// writes the conversion whatever the check box holds.
bool copyNeedsStartCodes(const QString& container);

} // namespace kestrova
