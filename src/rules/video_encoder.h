#pragma once

// The ffmpeg encoder a video record's codec goes to, and the pixel format
// its pictures are written in: what the stream table's size cells are
// looked up by.

#include "records/records_fwd.h"

#include <QString>

namespace kestrova {

// The software encoder the first video record goes to ("libvpx-vp9",
// "mpeg4", ...); a hardware encoder's own name; empty for a copy.
QString videoEncoderName(const VideoObject& video, const AdvancedObject& advanced);

// The name the stream table's size cells hold the record's encoder under:
// DNxHR's profiles as "dnxhr" (ffmpeg's DNxHD encoder, which codes other
// sizes under them), else videoEncoderName's.
QString sizeTableEncoder(const VideoObject& video, const AdvancedObject& advanced);

// The pixel format the record's pictures reach the encoder in: the one the
// line names ("-pix_fmt yuv422p10le"), else the source's, which ffmpeg
// keeps where the encoder takes it (ffmpeg's names, lower case; empty when
// neither is known).
QString writtenPixelFormat(const VideoObject& video, const BatchItem& item);

} // namespace kestrova
