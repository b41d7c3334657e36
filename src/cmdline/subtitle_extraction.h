#pragma once

// Taking an embedded text subtitle stream out of the source into an ASS
// file, so that the subtitles filter can burn it into the picture.

#include "records/records_fwd.h"

namespace kestrova {

// Upper bound of the extraction run (milliseconds); a run that takes longer
// is ended and counts as failed.
inline constexpr int SubtitleExtractionTimeoutMs = 120000;

// Runs the current ffmpeg executable to copy the source subtitle stream of
// record subtitleIndex of the item (its StreamHardBurnStreamID-th
// subtitle stream) into a new ASS work file in the private work folder. The
// file is kept for the item's runs (engine::keepItemWorkFile) and its path
// stored in *assPath. False, with no file left, when the stream line names
// no stream (input and stream numbers), ffmpeg fails or runs too long, or
// the file holds less than 2 bytes. Raises NilObjectException when no ffmpeg
// executable is set up.
bool ExtractSubtitleStreamToASS(const QString& sourcePath, const BatchItemPtr& item, qint64 subtitleIndex,
                                QString* assPath);

} // namespace kestrova
