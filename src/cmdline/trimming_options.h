#pragma once

#include "cmdline/common/command_line_build.h"
#include "cmdline/common/trimmed_span.h"
#include "records/records_fwd.h"

namespace kestrova {

// Writes SeekPiece and DurationPiece, and the span they cut (SpanStart and
// SpanLength), from the selected chapter (which also overwrites
// EncodeTrimmingStart and EncodeTrimmingLength) or from the item's
// trimming; leaves them alone otherwise. Returns true.
bool BuildTrimmingOptions(CommandLineBuild& build);

// " -i " and the item's chapter metadata file when a chapter record asks for
// it (nothing when one drops the chapters).
QString BuildChaptersInput(const BatchItem& item);

} // namespace kestrova
