#pragma once

// What the advanced option groups share: popup rows, the codec test,
// stored numbers held in range, and the automatic GOP length.

#include "batch/text_compare.h"
#include "cmdline/codecs/advanced_options.h"
#include "cmdline/codecs/encoder_ranges.h"
#include "records/advanced_record.h"
#include "records/video_record.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace kestrova::advanced {

// The text of popup row `value`, counted from 1; nullptr for 0 and for rows
// past the end.
inline const char* row(qint64 value, std::initializer_list<const char*> rows)
{
    return value >= 1 && value <= qint64(rows.size()) ? rows.begin()[value - 1] : nullptr;
}

// The same for a popup whose first row (0) is a choice of its own.
inline const char* rowFromZero(qint64 value, std::initializer_list<const char*> rows)
{
    return value >= 0 && value < qint64(rows.size()) ? rows.begin()[value] : nullptr;
}

inline void append(QString& piece, const char* text)
{
    if (text)
        piece += QLatin1String(text);
}

inline bool codecIs(const AdvancedContext& c, const char* name)
{
    return sameText(c.video.codec, QLatin1String(name));
}

// The ranges of the encoder the item's video goes to.
inline const EncoderRanges& encoderRanges(const AdvancedContext& c)
{
    return rangesOfEncoder(videoEncoderName(c.video, c.advanced));
}

inline bool hardwareEncoder(const AdvancedObject& a)
{
    return a.EncodeOption_HWEncodingNVEnc || a.EncodeOption_HWEncodingQuickIntel || a.EncodeOption_HWEncodingAMF;
}

// A stored row or count held within a range that no arithmetic on it leaves.
inline qint64 bounded(qint64 value)
{
    return std::clamp<qint64>(value, -1000000, 1000000);
}

// A frame rate rounded to whole frames (halves away from zero), held within
// a range that a GOP can be made of.
inline double wholeRate(double rate)
{
    return std::round(std::clamp(rate, -1.0e6, 1.0e6));
}

// The automatic GOP: the whole rate times the factor of the multiplier row
// (x1, x2, x10, x0.5), its fraction dropped; 0 for any other row.
inline qint64 autoGopLength(double wholeRate, qint64 multiplier)
{
    static const double factors[] = {1.0, 2.0, 10.0, 0.5};
    return multiplier >= 0 && multiplier <= 3 ? qint64(wholeRate * factors[multiplier]) : 0;
}

} // namespace kestrova::advanced
