#pragma once

// What a build's output is to hold, stream by stream, for the check of its
// job (records/line_plan.h, PlannedOutput): made from the item's records
// and its source's probe as the lines are built, never read back from a
// line, so that a line that loses part of the item is held to the item.

#include "cmdline/common/filter_graph.h"
#include "records/line_plan.h"
#include "records/records_fwd.h"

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

// A copy of the picture cut by a trim from `start` seconds starts at the
// key frame before that time, unless its container cuts it by an edit
// list (MP4, MOV, 3GP): the note the row shows of it, "The copied picture
// starts at the key frame before the trim's start at 0:06, ahead of its
// sound", or "The copy starts at …" where the sound starts there too (a
// copied sound, a container that keeps no start of a sound's own); empty
// where the item copies no trimmed picture so.
QString copiedTrimNote(const BatchItem& item);

// A copy of a trimmed picture that runs on past the span's end, its
// pictures coded out of their order (copiedTrimEnd in trimmed_span.h),
// once the source's packets were read for it: the note the row shows of
// it, "The copy runs to 0:08.16, past the trim's end at 0:08: its pictures
// are coded out of their order"; empty otherwise.
QString copiedTrimEndNote(const BatchItem& item);

// Where "Copy timestamps" is left out of the line (dropsCopiedTimestamps
// in trimmed_span.h), the note the row shows of it; empty otherwise.
QString keptTimestampsNote(const BatchItem& item);

// MXF and DV write each sound only beside the pictures, and end it with the
// last of them: whether the item's output is written so (a picture written
// beside its sound, into MXF or a DV file).
bool soundEndsWithPicture(const BatchItem& item);
// The note the row shows where the source's sound runs on past its last
// picture within the span (its packets read at the import), in such a
// container: "MXF writes sound only beside the picture: the 2.0 s of sound
// after its end at 0:03 are left out"; empty otherwise.
QString soundCutAtPictureNote(const BatchItem& item);

// Which of the source's pictures the output's picture starts and ends
// with, on the source's time line: the span's first picture (the span of
// `spanStart` and `spanLength` seconds; the source's start and end where
// they are not set) and its last, one frame (`sourceFrameSeconds`) before
// the span's end; the other way round where the graph reverses the
// pictures. A speed change keeps both. nullopt stands for the source's
// own last picture.
struct SourcePictureEnds {
    std::optional<double> first;
    std::optional<double> last;
};
SourcePictureEnds sourcePictureEnds(std::optional<double> spanStart, std::optional<double> spanLength, bool reversed,
                                    double sourceFrameSeconds);

} // namespace kestrova
