#pragma once

// The most bits a second ffmpeg takes for a rate. It holds a bit rate, the
// rate limits, the rate buffer and a muxer's rate in 32 bits, whatever the
// encoder: a rate limit or buffer past it is refused ("Value 3000000000 for
// parameter 'maxrate' out of range"), MPEG's encoders refuse a bitrate past
// the limit they are given ("bitrate above max bitrate"), and Opus's
// bitrate wraps round to 6 kbit/s.

#include <QString>

namespace kestrova {

// In kbit/s, as the windows take rates: 2,147,483,647 bits a second.
inline constexpr double kMostRateKbps = 2147483;

// Whether ffmpeg takes a rate of `kbps` kbit/s.
inline bool ffmpegTakesRate(double kbps)
{
    return kbps <= kMostRateKbps;
}

// "ffmpeg takes bit rates of at most 2,147,483 kb/s"
QString mostRateReason();

} // namespace kestrova
