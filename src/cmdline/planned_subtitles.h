#pragma once

// The subtitle streams of a build's output, for its plan
// (cmdline/planned_output.h): each soft subtitle the line writes, in the
// order it writes them, with its kind (text or pictures), the codec the
// container holds it as and the source stream it comes from.

#include "records/line_plan.h"

namespace kestrova {

struct CommandLineBuild;

// Appends the soft subtitle streams the build writes to `planned`.
void planSubtitleStreams(const CommandLineBuild& build, PlannedOutput& planned);

} // namespace kestrova
