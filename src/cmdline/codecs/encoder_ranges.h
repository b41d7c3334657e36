#pragma once

// The ranges of the numbers an encoder takes. Every number the builder
// writes for the video encoder is held to the range of the encoder it goes
// to, whatever the window, a preset or a stored item holds: a preset made
// for x264 and loaded for VP9 still writes quantisers VP9 takes.

#include "records/records_fwd.h"
#include "rules/video_encoder.h"

#include <QString>
#include <QStringList>

#include <algorithm>

namespace kestrova {

struct ValueRange {
    qint64 low = 0;
    qint64 high = 0;
    qint64 clamp(qint64 value) const { return std::clamp(value, low, high); }
};

struct EncoderRanges {
    ValueRange quantiser{0, 69}; // -qmin and -qmax
    ValueRange crf{0, 64};       // -crf, and the quality scale where -crf writes -q:v
    ValueRange quality{0, 124};  // -q:v of the quality slider and -qscale
    // The encoder codes at the quantiser scale -q:v gives (the MPEG
    // encoders, MJPEG, Theora); x264, x265, libvpx and libaom ignore it
    // and code at their own default.
    bool quantiserScale = false;
    bool crfWithinQuantisers = false; // the constant quality must lie between qmin and qmax
    ValueRange cpuUsed{-16, 16};
    ValueRange lagFrames{0, 25};
    ValueRange references{0, 16}; // -refs and x265's ref=
    ValueRange bFrames{0, 16};    // -bf and x265's bframes=
    // The intra DC precision in bits (-dc): the MPEG video encoders code 8
    // bits, MPEG-2 also 9 to 11; the other encoders do not read it.
    ValueRange intraDcBits{0, 16};
};

// Whether the line codes the video codec of a record ("H264", "VP9") at
// the record's constant quality (CRF) or quantiser (Q) when it holds one;
// the other codecs are given their bitrate whatever quality is stored.
bool videoCodecTakesQuality(const QString& codec);
// Whether the line codes the record at a quality rather than a bitrate: a
// quantiser `encoder` reads gives the rate of any codec (MJPEG, MPEG-1,
// Xvid, Theora); the constant quality only the codecs that take it.
bool videoCodesAtQuality(const VideoObject& video, const QString& encoder);

// Whether the encoder's output follows the bitrate it is given ("-b:v"):
// false for the encoders that code every picture at a quality, a profile
// or a size of their own (ProRes, DNxHR, DV, HAP, the lossless and the
// uncompressed ones), which write what they write whatever rate the line
// holds.
bool videoEncoderTakesBitrate(const QString& encoder);
// The most kbit/s the encoder codes at as a bitrate or a rate limit:
// SVT-AV1 opens only up to 100,000 ("The maximum bit rate must be between
// [0, 100000] kbps"), with a rate limit above the bitrate ("Max Bitrate
// must be greater than Target Bitrate"); the others what ffmpeg takes
// (rules/rate_bound.h).
double mostVideoEncoderRateKbps(const QString& encoder);
// The encoders of ffmpeg's MPEG family, which refuse to open where their
// rate buffer holds less than one picture's share of the bitrate ("VBV
// buffer too small for bitrate"), or where their rate limit is below their
// bitrate ("bitrate above max bitrate").
bool holdsAPictureInItsBuffer(const QString& encoder);
// Whether the encoder opens with a rate limit of `limitKbps` beside a
// bitrate of `bitrateKbps`: ffmpeg's MPEG family takes none below it,
// SVT-AV1 none but above it ("Max Bitrate must be greater than Target
// Bitrate"); the others code within it as they can.
bool encoderTakesRateLimit(const QString& encoder, double limitKbps, double bitrateKbps);
// The most kbit/s up to which ffmpeg's MPEG-1, MPEG-2 and MPEG-4 encoders
// pad each picture of `width` x `height` at `rate` pictures a second to a
// constant bitrate: the padding goes into the picture's own packet, which a
// single coding thread sizes at 64 bytes a macroblock and several at 3,100,
// with 10,000 beside ("stuffing too large" past it). `threads` as the line
// gives them, 0 for ffmpeg's own choice (one a processor).
double mostPaddedRateKbps(double width, double height, double rate, int threads);

// Why the encoder opens with no rate limit where encoderTakesRateLimit
// says so, beside its bitrate of `bitrateKbps` (`from` names where that
// bitrate comes from when the line works it out: "the target size").
QString rateLimitRefusal(const QString& encoder, double bitrateKbps, const QString& from = {});

// Whether the encoder keeps every picture it gets as it gets it: the
// lossless and the uncompressed encoders.
bool videoEncoderIsLossless(const QString& encoder);

// How an encoder's bitrate planning learns how long a frame lasts, which
// decides the ticks it may count time in when the frames keep their own
// times (a source whose rate varies).
enum class FrameLengthFrom {
    // The frame rate ffmpeg gives it beside its time base (x264, x265,
    // SVT-AV1, the hardware encoders): any ticks do.
    FrameRate,
    // The ticks each frame lasts, which the line can tell it
    // (" -ticks_per_frame"): libvpx and libaom.
    TicksPerFrame,
    // One tick of its time base is one frame (ffmpeg's own encoders, Xvid,
    // Theora): at a finer tick it plans a fraction of the bitrate, and a
    // later pass gives up ("bitrate too low").
    OneTick,
};
FrameLengthFrom videoEncoderFrameLength(const QString& encoder);

// The pixel formats an encoder takes, by its ffmpeg name (lower case);
// nullptr for an encoder the table does not know (its choice is not held).
const QStringList* encoderPixelFormats(const QString& encoder);

// The pixel formats the encoder takes as the ffmpeg in use states them once
// read, else the table above; empty for an encoder neither knows.
QStringList encoderPixelFormatsOfThisFFmpeg(const QString& encoder);

// The encoders whose facts the checks read from the ffmpeg in use: the
// video encoders of the table and the audio encoders of the audio rows.
QStringList encodersToRead();

// The ranges of an encoder by its ffmpeg name; wide ranges for an encoder
// that reads none of these numbers.
const EncoderRanges& rangesOfEncoder(const QString& encoder);

// The intra DC precision (-dc) written for a stored precision of 1 or more:
// held to the bits the encoder codes; MPEG-2 also takes 1 to 3 as that
// many bits above 8.
qint64 writtenIntraDcPrecision(const QString& encoder, qint64 stored);

// A rate of pictures a second as " -r" writes it: the NTSC rates (23.976,
// 29.97, 59.94) as the ratios they are, which the muxers of a few standard
// rates (MXF) and the encoders of their own (MPEG-2) take as those.
QString frameRateText(double rate);

// The frame rate the encoder codes for `rate` (a number, or a ratio such as
// "30000/1001"): the MPEG-1 and MPEG-2 encoders code a few standard rates
// only, and ffmpeg gives them the nearest; `rate` itself for the others.
QString encoderFrameRate(const QString& encoder, const QString& rate);

// Whether the encoder codes a few standard rates only (MPEG-1, MPEG-2): it
// counts its pictures in the ticks of its rate and refuses any other.
bool codesStandardRatesOnly(const QString& encoder);

// The ticks a second the encoder is given where `asked` are asked of it:
// MPEG-4 part 2 counts at most 65535, and is given 60000 above that;
// `asked` for the others.
double encoderTicksPerSecond(const QString& encoder, double asked);

// The -qmin and -qmax the builder writes: each held to the encoder's range,
// the minimum never above the maximum.
struct QuantiserLimits {
    qint64 minimum;
    qint64 maximum;
};
QuantiserLimits writtenQuantiserLimits(const AdvancedObject& advanced, const EncoderRanges& ranges);

} // namespace kestrova
