#pragma once

#include "records/records_fwd.h"

#include <QString>

namespace kestrova {

// An estimated video bitrate in kbit/s for a quality level (2 "Very Low
// Quality" to 7 "Extreme High Quality"; any other level gives 0) from the
// picture size ("1920x1080"), the frame rate (whole frames counted) and the
// family of the item's video codec (H264, H265 and VP8 have their own
// factors). Not rounded.
double EstimateVideoBitrate(const QString& size, const QString& frameRate, qint64 level, const BatchItem& item);

} // namespace kestrova
