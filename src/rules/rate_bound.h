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
// A rate as the words about rates write it: whole kbit/s, in groups of
// three ("100,000").
QString groupedKbps(double kbps);

// RealMedia's muxer writes each picture in one packet of at most 64 kB
// ("Muxing packets larger than 64 kB is not supported"). A rate buffer of
// 480 kbit (60,000 bytes, beside the packet's own header) holds every
// picture an encoder of ffmpeg's MPEG family codes to it: the line gives
// them that buffer, or one picture's share of the bitrate where that is
// more (they open only where it fits, "VBV buffer too small for bitrate").
inline constexpr double kRealMediaBufferKbits = 480;
// A picture of up to this many pixels fits the packet at any bitrate:
// RealVideo codes grain at its least quantiser in about 1.7 bytes a pixel
// (176x144 in 42 kB, 240x176 in 68 kB).
inline constexpr qint64 kRealMediaAnyPicturePixels = 30000;
// A picture of more pixels than this may not fit it at any rate: RV20 at
// its largest quantiser codes a film's heaviest grain (changing in every
// picture and every place) in 39 kB at 768x576 and 53 kB at 1024x576, a
// film's grain at 1280x720 within the packet, and the heaviest grain at
// 1440x1080 in 138 kB; no rate buffer makes it code one smaller.
inline constexpr qint64 kRealMediaLargestPicturePixels = qint64(1280) * 720;

} // namespace kestrova
