#pragma once

// What a build's output is to hold, stream by stream, for the check of its
// job (records/line_plan.h, PlannedOutput): made from the item's records
// and its source's probe as the lines are built, never read back from a
// line, so that a line that loses part of the item is held to the item.

#include "cmdline/common/filter_graph.h"
#include "records/line_plan.h"

#include <QString>

#include <optional>

namespace kestrova {

struct CommandLineBuild;

// The streams of `output` that the build writes from its item: its
// picture (the first video record's) and the sound of each audio record
// of the main output, each with the codec it is held as (the encoder's,
// as the builders chose it, or the copied source's), the source stream it
// comes from, its channels, size and count of pictures; and the span of
// the source the build cuts (SpanStart, SpanLength) at the speed its
// filters give it.
PlannedOutput planOutput(const CommandLineBuild& build, const WrittenStreams& written, const QString& output);

// The source's times of the first and the last picture of the output's
// picture stream, as the build's video graph makes them (the last before
// the first where it reverses their order); nullopt where the build does
// not tell them: its seek not known yet, a copy (which starts at the key
// frame before its span), filters that make pictures of their own.
std::optional<EndPictureTimes> plannedPictureEnds(const CommandLineBuild& build);

} // namespace kestrova
