#pragma once

#include "records/records_fwd.h"

#include <QString>

namespace kestrova {

// A source's rotation metadata (`VideoRotateMetadata`, the clockwise angle
// " 90") as the turn ffmpeg gives its pictures when it decodes them: 90, 180
// or 270 for a quarter turn (within a degree, as ffmpeg rounds), 0 for none
// or any other angle.
int sourceQuarterTurn(const BatchItem& item);

// The turn the output's pictures get: the source's, unless "Disable Metadata
// Rotating" (`EncodeOption_MetadataRotate`) keeps them as they are stored.
int outputQuarterTurn(const BatchItem& item);

// `VideoResolution` (the size as stored, "1920X1080") with its sides
// swapped for a turn of 90 or 270 degrees: the source as it is shown
// ("1080X1920"). The text stands unchanged without such a turn or without
// two sides.
QString displayedVideoResolution(const BatchItem& item);
// The same for the pictures the output's filters and size options get:
// turned only where OutputQuarterTurn is 90 or 270.
QString outputPictureResolution(const BatchItem& item);

// `VideoSARDAR` ("SAR 64:45 DAR 16:9") with both ratios turned upside down
// ("SAR 45:64 DAR 9:16") where the output's pictures are turned by 90 or 270
// degrees: the aspect of those pictures.
QString outputPictureSarDar(const BatchItem& item);

// The texts above for a given turn, for those that hold a size or a
// SAR/DAR text of their own.
QString turnedResolution(const QString& resolution, int turn);
QString turnedSarDar(const QString& sarDar, int turn);

} // namespace kestrova
