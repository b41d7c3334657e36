#pragma once

#include "cmdline/common/command_line_build.h"
#include "records/records_fwd.h"

namespace kestrova {

// The input and stream numbers of a probe stream line ("Stream #0:1(eng):
// Audio: ..." gives 0:1); empty for a line without them.
QString GetStreamSpecifier(const QString& line);

// The stream-mapping piece: " -map " for every video record, every audio
// record of the main output and every soft subtitle record, " -map_channel "
// for audio records that keep one channel, and the chapter option. Rewrites
// EncodeAudioSaveSeperateMapping of every audio record taken from the source.
QString BuildStreamMapping(CommandLineBuild& build);

} // namespace kestrova
