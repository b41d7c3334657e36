#pragma once

// Video filters whose output follows the source's clock: burned subtitles,
// the time expansions of Draw Text and the burned timecode. A seek before
// the input (the trim, a chapter, the preview) restarts the timestamps at
// 0, so these filters would show output time. They leave a token where the
// seek belongs; once the build knows its seek, sourceTimeApplied() puts it
// in their place (nothing when there is no seek, or when -copyts keeps the
// source's timestamps).

#include "cmdline/common/command_line_build.h"

#include <QString>

namespace kestrova {

// After "hms" inside an unquoted "%{pts \\: hms}": becomes " \\: <seconds>".
inline constexpr char16_t PtsOffsetToken[] = u"***ptsoffset***";
// After "pts" inside a quoted '%{pts}': becomes "\\:flt\\:<seconds>".
inline constexpr char16_t QuotedPtsOffsetToken[] = u"***quotedptsoffset***";

// A token standing for a drawtext timecode start (escaped for its quoted
// place) that moves on by the seek: the start "HH:MM:SS:FF" (";" before
// the frames for drop-frame counting) at `rate` frames a second. The start
// joins the build's SourceTimecodes.
QString sourceTimecodeToken(CommandLineBuild& build, const QString& start, double rate);

// "HH:MM:SS:FF" `seconds` later at `rate`; drop-frame counting at 29.97
// when the frames follow a ";".
QString shiftedTimecode(const QString& start, double rate, double seconds);
// The text with every token replaced for a seek of `seconds`, the timecode
// tokens from `timecodes` (the build's SourceTimecodes).
QString sourceTimeApplied(QString text, double seconds, const std::vector<SourceTimecode>& timecodes);
// A subtitles filter element that reads its cues at source time.
QString sourceTimeSubtitleFilter(const QString& filter, double seconds);

} // namespace kestrova
