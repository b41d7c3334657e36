#pragma once

#include "records/records_fwd.h"

#include <QString>

#include <optional>

namespace kestrova {

// An estimated video bitrate in kbit/s for a quality level (2 "Very Low
// Quality" to 7 "Extreme High Quality"; any other level gives 0) from the
// picture size ("1920x1080"), the frame rate (whole frames counted) and the
// family of the item's video codec (H264, H265 and VP8 have their own
// factors). Not rounded.
double EstimateVideoBitrate(const QString& size, const QString& frameRate, qint64 level, const BatchItem& item);
// The same for the video codec `codec`.
double EstimateVideoBitrate(const QString& size, const QString& frameRate, qint64 level, const QString& codec);

// The codecs that take their bitrates from lists of their own (DNxHD,
// DNxHR, DV): the bitrate preset leaves their manual bitrate alone.
bool takesOwnBitrateList(const QString& videoCodec);

// The manual bitrate, as the video window's field shows it, that bitrate
// preset row `preset` gives: row 1 the source's own video rate (else the
// overall rate less the audio's, never below 0), rows 2 and up the
// estimate for `size` and `frameRate` at the video codec `codec`; nullopt
// for row 0, the bitrate the user types.
std::optional<QString> presetBitrateText(qint64 preset, const QString& size, const QString& frameRate,
                                         const BatchItem& item, const QString& codec);

} // namespace kestrova
