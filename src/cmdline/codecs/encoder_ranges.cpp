/*
 * Answers what a video encoder accepts: value ranges, bitrates and rate limits, pixel formats and
 * frame rates. The ranges sit in one map, built on first use and read through rangesOfEncoder; the
 * rate and frame length questions are settled by lists of names, and pixel formats come from the
 * ffmpeg in use before the built-in table. Nothing here changes after its tables are built. Many
 * lookups compare the name exactly, so callers should pass ffmpeg's own lower-case spelling. An
 * encoder missing from the tables gets a general answer, such as default ranges, and not an error.
 */
#include "cmdline/codecs/encoder_ranges.h"

#include "batch/text_compare.h"
#include "cmdline/common/text_rules.h"
#include "ffmpeg/encoder_facts.h"
#include "prefs/ffmpeg_capabilities.h"
#include "records/advanced_record.h"
#include "records/video_record.h"
#include "rules/rate_bound.h"
#include "rules/stream_table_measure.h"

#include <QThread>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <utility>

namespace kestrova {

namespace {

bool is(const QString& codec, const char* name)
{
    return sameText(codec, QLatin1String(name));
}

// The encoders of ffmpeg's MPEG video family and Xvid: quantiser scales 1
// to 31. A scale above 31 makes MPEG-4 and MPEG-2 write frames that no
// decoder reads (qscale 0 in the header).
EncoderRanges mpegFamily()
{
    // The range 8 to 8 for intraDcBits leaves one possible value, and quantiserScale makes
    // videoCodesAtQuality count a set QVideo as coding at a quality.
    EncoderRanges r;
    r.quantiser = {1, 31};
    r.crf = {1, 31};
    r.quality = {1, 31};
    r.intraDcBits = {8, 8};
    r.quantiserScale = true;
    return r;
}

// Shared by libvpx, libvpx-vp9 and libaom-av1, which have the same 0 to 63 scale for quantiser and
// CRF but different speed ranges, hence the parameter.
EncoderRanges vpx(ValueRange cpuUsed)
{
    EncoderRanges r;
    r.quantiser = {0, 63};
    r.crf = {0, 63};
    r.crfWithinQuantisers = true;
    r.cpuUsed = cpuUsed;
    return r;
}

// The map is filled once, by the lambda, on the first call. A field that an entry does not set
// keeps the default of EncoderRanges, the same value an unlisted encoder gets.
const std::map<QString, EncoderRanges>& table()
{
    static const std::map<QString, EncoderRanges> ranges = [] {
        std::map<QString, EncoderRanges> t;
        EncoderRanges x264;
        x264.quantiser = {0, 69};
        x264.crf = {0, 51};
        t[QStringLiteral("libx264")] = x264;
        t[QStringLiteral("libx264rgb")] = x264;
        EncoderRanges x265;
        x265.quantiser = {0, 69};
        x265.crf = {0, 51};
        // More than six references break the level limits of every
        // picture size x265 detects a level for.
        x265.references = {1, 6};
        t[QStringLiteral("libx265")] = x265;
        t[QStringLiteral("libvpx")] = vpx({-16, 16});
        t[QStringLiteral("libvpx-vp9")] = vpx({-8, 8});
        EncoderRanges aom = vpx({0, 8});
        aom.lagFrames = {0, 35};
        t[QStringLiteral("libaom-av1")] = aom;
        EncoderRanges svt;
        svt.quantiser = {1, 63};
        svt.crf = {1, 63};
        t[QStringLiteral("libsvtav1")] = svt;
        for (const char* name : {"mpeg1video", "mpeg2video", "mpeg4", "libxvid", "msmpeg4", "msmpeg4v2", "wmv1", "wmv2",
                                 "h263", "h263p", "flv", "rv10", "rv20", "mjpeg", "amv", "ljpeg"})
            t[QLatin1String(name)] = mpegFamily();
        // This has to follow the loop, which assigns the whole family record and would put the
        // range back to 8 to 8. The upper end of 11 is also what writtenIntraDcPrecision tests
        // for.
        t[QStringLiteral("mpeg2video")].intraDcBits = {8, 11};
        EncoderRanges theora;
        theora.crf = {0, 10};
        theora.quality = {0, 10};
        theora.quantiserScale = true;
        t[QStringLiteral("libtheora")] = theora;
        return t;
    }();
    return ranges;
}

} // namespace

namespace {

// Measured with ffmpeg 5.1: the same file at 100 and at 3000 kbit/s.
constexpr const char* kLosslessEncoders[] = {"ffv1", "huffyuv", "ffvhuff", "jpegls",  "qtrle",    "utvideo", "rawvideo",
                                             "avrp", "avui",    "ayuv",    "r210",    "v210",     "v308",    "v408",
                                             "v410", "y41p",    "yuv4",    "flashsv", "flashsv2", "png"};
// These are refused a bitrate by videoEncoderTakesBitrate although they are not lossless. amv is
// here as well as in the MPEG family above: it has a quantiser scale but takes no bitrate.
constexpr const char* kOwnRateEncoders[] = {"prores", "prores_ks", "prores_aw", "dnxhd", "dvvideo", "hap",
                                            "gif",    "libwebp",   "jpeg2000",  "cfhd",  "svq1",    "amv"};

// Measured with ffmpeg 5.1: a clip of 24 then 30 fps at 600 kbit/s in one
// and two passes, in the source's ticks and at the default time base.
constexpr const char* kFrameRatePlanners[] = {"libx264", "libx264rgb", "libx265", "libsvtav1"};
constexpr const char* kTickCountPlanners[] = {"libvpx", "libvpx-vp9", "libaom-av1"};

bool listed(const QString& encoder, const char* const* begin, const char* const* end)
{
    return std::any_of(begin, end, [&](const char* name) { return is(encoder, name); });
}

} // namespace

// Expects the codec labels of the video record, not ffmpeg's codec names: H265 matches in either
// case, but hevc, which codecOfEncoder returns, does not.
bool videoCodecTakesQuality(const QString& codec)
{
    for (const char* name : {"H264", "H265", "VP8", "VP9", "MPEG4", "MPEG2VIDEO", "AV1"})
        if (codec.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Two routes lead to true. A codec from the list above needs CRF or QVideo to be other than -1,
// the mark for unset, so a CRF of 0 counts as set. Any other codec needs an encoder with a
// quantiser scale and a QVideo of 0 or more: mjpeg with QVideo 5 qualifies, but with only a CRF of
// 20 it does not.
bool videoCodesAtQuality(const VideoObject& video, const QString& encoder)
{
    const bool quantiser = video.QVideo >= 0 && rangesOfEncoder(encoder).quantiserScale;
    return (videoCodecTakesQuality(video.codec) && !(video.CRF == -1 && video.QVideo == -1)) || quantiser;
}

bool videoEncoderIsLossless(const QString& encoder)
{
    return listed(encoder, std::begin(kLosslessEncoders), std::end(kLosslessEncoders));
}

double mostVideoEncoderRateKbps(const QString& encoder)
{
    return encoder == QLatin1String("libsvtav1") ? 100000 : kMostRateKbps;
}

// Not the same set as mpegFamily: h261 and speedhq are added, while libxvid and ljpeg are absent.
// Adding an encoder to one list does not add it to the other.
bool holdsAPictureInItsBuffer(const QString& encoder)
{
    static const char* const family[] = {"mpeg1video", "mpeg2video", "mpeg4", "h261",      "h263",    "h263p",
                                         "flv",        "rv10",       "rv20",  "msmpeg4v2", "msmpeg4", "wmv1",
                                         "wmv2",       "mjpeg",      "amv",   "speedhq"};
    return listed(encoder, std::begin(family), std::end(family));
}

// With both rates at 5000, libsvtav1 refuses, since it needs a limit strictly above the bitrate,
// while mpeg2video accepts. With a limit of 4000 against 5000, mpeg2video refuses and libx264
// accepts, because only the encoders of holdsAPictureInItsBuffer are held to the bitrate as a
// floor.
bool encoderTakesRateLimit(const QString& encoder, double limitKbps, double bitrateKbps)
{
    if (encoder == QLatin1String("libsvtav1"))
        return limitKbps > bitrateKbps;
    return limitKbps >= bitrateKbps || !holdsAPictureInItsBuffer(encoder);
}

// Gives the rate at which every packet would be filled to its largest size. For 1920x1080 at 25
// fps there are 120 by 68 macroblocks, the height being rounded up from 67.5. Four threads give
// 25306000 bytes a picture, or 5061200 kbit/s; one thread gives 532240 bytes, or 106448 kbit/s.
double mostPaddedRateKbps(double width, double height, double rate, int threads)
{
    const double across = std::ceil(width / 16);
    const double down = std::ceil(height / 16);
    // The picture is coded in as many slices as there are threads, one a
    // row of macroblocks at most; one slice writes into a packet that grows
    // as the picture is coded, but not for the padding after it.
    const int given = threads > 0 ? threads : QThread::idealThreadCount();
    // A picture of a single macroblock row cannot be split, so it gets the smaller one-slice
    // figure however many threads there are. A thread count of 0 or less was replaced above by the
    // machine's own.
    const bool slices = given > 1 && down > 1;
    const double packetBytes = 10000 + across * down * (slices ? 3100 : 64);
    return packetBytes * 8 * rate / 1000;
}

// The two wordings mirror the two comparisons in encoderTakesRateLimit, above the bitrate for
// libsvtav1 and at least the bitrate for the rest, so a change to one needs the same change in the
// other. An empty `from` leaves out where the bitrate came from.
QString rateLimitRefusal(const QString& encoder, double bitrateKbps, const QString& from)
{
    QString rate = groupedKbps(bitrateKbps) + QStringLiteral(" kb/s");
    if (!from.isEmpty())
        rate += QStringLiteral(", worked out from ") + from;
    return encoder == QLatin1String("libsvtav1")
        ? QStringLiteral("libsvtav1 takes a Maximum Rate only above its bitrate (%1)").arg(rate)
        : QStringLiteral("%1 takes a Maximum Rate of at least its bitrate (%2)").arg(encoder, rate);
}

// An encoder in neither list is taken to accept a bitrate; an empty name is not.
bool videoEncoderTakesBitrate(const QString& encoder)
{
    return !encoder.isEmpty() && !videoEncoderIsLossless(encoder)
        && !listed(encoder, std::begin(kOwnRateEncoders), std::end(kOwnRateEncoders));
}

// Hardware encoders are recognised by a part of their name, so h264_nvenc and av1_qsv need no
// entry in the lists. Whatever matches no test, an unknown encoder included, is treated as
// OneTick.
FrameLengthFrom videoEncoderFrameLength(const QString& encoder)
{
    if (listed(encoder, std::begin(kFrameRatePlanners), std::end(kFrameRatePlanners))
        || encoder.contains(QLatin1String("_nvenc")) || encoder.contains(QLatin1String("_qsv"))
        || encoder.contains(QLatin1String("_amf")))
        return FrameLengthFrom::FrameRate;
    if (listed(encoder, std::begin(kTickCountPlanners), std::end(kTickCountPlanners)))
        return FrameLengthFrom::TicksPerFrame;
    return FrameLengthFrom::OneTick;
}

// Returns null, not an empty list, for an encoder without a row. The pointer leads into a static
// map that is not changed after it is built, so it stays valid and the caller must not delete it.
const QStringList* encoderPixelFormats(const QString& encoder)
{
    // ffmpeg 5.1's lists (ffmpeg -h encoder=NAME), which a test holds
    // against the installed executable.
    static const std::map<QString, QStringList> formats = [] {
        static const std::pair<const char*, const char*> rows[] = {
            {"libx264",
             "yuv420p yuvj420p yuv422p yuvj422p yuv444p yuvj444p nv12 nv16 nv21 yuv420p10le yuv422p10le "
             "yuv444p10le nv20le gray gray10le"},
            {"libx264rgb", "bgr0 bgr24 rgb24"},
            {"libx265",
             "yuv420p yuvj420p yuv422p yuvj422p yuv444p yuvj444p gbrp yuv420p10le yuv422p10le yuv444p10le "
             "gbrp10le yuv420p12le yuv422p12le yuv444p12le gbrp12le gray gray10le gray12le"},
            {"libvpx", "yuv420p yuva420p"},
            {"libvpx-vp9",
             "yuv420p yuva420p yuv422p yuv440p yuv444p yuv420p10le yuv422p10le yuv440p10le yuv444p10le "
             "yuv420p12le yuv422p12le yuv440p12le yuv444p12le gbrp gbrp10le gbrp12le"},
            {"libaom-av1",
             "yuv420p yuv422p yuv444p gbrp yuv420p10le yuv422p10le yuv444p10le yuv420p12le yuv422p12le "
             "yuv444p12le gbrp10le gbrp12le gray gray10le gray12le"},
            {"libsvtav1", "yuv420p yuv420p10le"},
            {"mpeg1video", "yuv420p"},
            {"mpeg2video", "yuv420p yuv422p"},
            {"mpeg4", "yuv420p"},
            {"libxvid", "yuv420p"},
            {"msmpeg4", "yuv420p"},
            {"wmv1", "yuv420p"},
            {"wmv2", "yuv420p"},
            {"flv", "yuv420p"},
            {"rv10", "yuv420p"},
            {"rv20", "yuv420p"},
            {"h263", "yuv420p"},
            {"h263p", "yuv420p"},
            {"mjpeg", "yuvj420p yuvj422p yuvj444p yuv420p yuv422p yuv444p"},
            {"amv", "yuvj420p"},
            {"libtheora", "yuv420p yuv422p yuv444p"},
            {"dnxhd", "yuv422p yuv422p10le yuv444p10le gbrp10le"},
            {"prores", "yuv422p10le yuv444p10le yuva444p10le"},
            {"prores_ks", "yuv422p10le yuv444p10le yuva444p10le"},
            {"prores_aw", "yuv422p10le yuv444p10le yuva444p10le"},
            {"dvvideo", "yuv411p yuv422p yuv420p"},
            {"avrp", "gbrp10le"},
            {"r10k", "gbrp10le"},
            {"v210", "yuv422p10le yuv422p"},
            {"v308", "yuv444p"},
            {"v408", "yuva444p"},
            {"v410", "yuv444p10le"},
            {"y41p", "yuv411p"},
            {"ayuv", "yuva444p"},
            {"yuv4", "yuv420p"},
            {"huffyuv", "yuv422p rgb24 bgra"},
            {"jpeg2000", "rgb24 yuv444p gray yuv420p yuv422p yuv410p yuv411p pal8 rgb48le gray16le"},
            {"qtrle", "rgb24 rgb555be argb gray"},
            {"svq1", "yuv410p"},
            {"ffv1",
             "yuv420p yuva420p yuva422p yuv444p yuva444p yuv440p yuv422p yuv411p yuv410p bgr0 bgra "
             "yuv420p16le yuv422p16le yuv444p16le yuv444p9le yuv422p9le yuv420p9le yuv420p10le yuv422p10le "
             "yuv444p10le yuv420p12le yuv422p12le yuv444p12le yuva444p16le yuva422p16le yuva420p16le "
             "yuva444p10le yuva422p10le yuva420p10le yuva444p9le yuva422p9le yuva420p9le gray16le gray "
             "gbrp9le gbrp10le gbrp12le gbrp14le gbrap10le gbrap12le ya8 gray10le gray12le gbrp16le rgb48le "
             "gbrap16le rgba64le gray9le yuv420p14le yuv422p14le yuv444p14le yuv440p10le yuv440p12le"},
            {"utvideo", "gbrp gbrap yuv422p yuv420p yuv444p"},
            {"avui", "uyvy422"},
            {"hap", "rgba"},
            {"jpegls", "bgr24 rgb24 gray gray16le"},
            {"cfhd", "yuv422p10le gbrp12le gbrap12le"},
            {"flashsv", "bgr24"},
            {"flashsv2", "bgr24"},
            {"gif", "rgb8 bgr8 rgb4_byte bgr4_byte gray pal8"},
            {"libwebp", "bgra yuv420p yuva420p"},
        };
        std::map<QString, QStringList> t;
        // The split is on one space, so a list that runs over several literals needs the space at
        // the end of each piece; without it the last name of one line and the first of the next
        // would fuse into one format.
        for (const auto& [encoder, list] : rows)
            t[QLatin1String(encoder)] = QString::fromLatin1(list).split(QLatin1Char(' '));
        return t;
    }();
    const auto it = formats.find(encoder);
    return it == formats.end() ? nullptr : &it->second;
}

// What was read from the ffmpeg in use wins over the built-in table, which steps in when there are
// no facts or they list no formats. An empty result means that neither source knows the encoder's
// formats, not that it takes none.
QStringList encoderPixelFormatsOfThisFFmpeg(const QString& encoder)
{
    if (const EncoderFacts* facts = factsOfEncoder(encoder); facts && !facts->pixelFormats.isEmpty())
        return facts->pixelFormats;
    const QStringList* formats = encoderPixelFormats(encoder);
    return formats ? *formats : QStringList();
}

// The AAC encoders are added by hand after the names that tableEncoders supplies. Nothing here
// removes a name that occurs twice.
QStringList encodersToRead()
{
    QStringList names;
    for (const TableEncoder& encoder : tableEncoders())
        names << encoder.name;
    for (const char* name : {"aac", "libfdk_aac", "libfaac", "libvo_aacenc"})
        names << QLatin1String(name);
    return names;
}

// Never fails: an unlisted encoder gets the default-built record. Both results are static, so
// callers may keep the reference.
const EncoderRanges& rangesOfEncoder(const QString& encoder)
{
    static const EncoderRanges wide;
    const auto it = table().find(encoder);
    return it == table().end() ? wide : it->second;
}

// The maximum is settled first and then caps the minimum, so the pair cannot come out reversed.
// For libx264, a stored minimum of 50 with a maximum of 30 is written as 30 and 30.
QuantiserLimits writtenQuantiserLimits(const AdvancedObject& a, const EncoderRanges& ranges)
{
    const qint64 maximum = ranges.quantiser.clamp(a.EncodeOption_Qmax);
    const qint64 minimum = std::min(ranges.quantiser.clamp(a.EncodeOption_Qmin), maximum);
    return {minimum, maximum};
}

// A decimal such as 23.976 only approximates the NTSC rate, so values just below 24, 30 and 60 are
// written as exact fractions. The bounds are exclusive: 24 itself goes to numText.
QString frameRateText(double rate)
{
    if (rate > 23.95 && rate < 24)
        return QStringLiteral("24000/1001");
    if (rate > 29.95 && rate < 30)
        return QStringLiteral("30000/1001");
    if (rate > 59.9 && rate < 60)
        return QStringLiteral("60000/1001");
    return cmdtext::numText(rate);
}

bool codesStandardRatesOnly(const QString& encoder)
{
    return encoder == QLatin1String("mpeg1video") || encoder == QLatin1String("mpeg2video");
}

// MPEG-4 stores its ticks per second in 16 bits, so 90000 becomes 60000 for mpeg4, while 65535 and
// lower values pass unchanged. Other encoders keep what was asked.
double encoderTicksPerSecond(const QString& encoder, double asked)
{
    return asked > 65535 && sameText(encoder, QStringLiteral("mpeg4")) ? 60000 : asked;
}

// Only the two encoders of codesStandardRatesOnly have their rate moved to the nearest standard
// one: 15 becomes 24000/1001. In a tie the earlier entry wins, so 40 gives 30 and not 50.
QString encoderFrameRate(const QString& encoder, const QString& rate)
{
    if (!codesStandardRatesOnly(encoder))
        return rate;
    const qsizetype slash = rate.indexOf(QLatin1Char('/'));
    // A missing, zero or unreadable divisor counts as 1, which keeps the division below from
    // dividing by zero.
    const double divisor = slash < 0 ? 1.0 : rate.mid(slash + 1).toDouble();
    const double value = (slash < 0 ? rate.toDouble() : rate.left(slash).toDouble()) / (divisor > 0 ? divisor : 1.0);
    static const std::pair<const char*, double> standard[] = {
        {"24000/1001", 24000.0 / 1001}, {"24", 24}, {"25", 25}, {"30000/1001", 30000.0 / 1001}, {"30", 30}, {"50", 50},
        {"60000/1001", 60000.0 / 1001}, {"60", 60},
    };
    const auto* nearest = &standard[0];
    for (const auto& entry : standard)
        if (std::abs(entry.second - value) < std::abs(nearest->second - value))
            nearest = &entry;
    // A rate written in another form ("59.94") stays as it is.
    return std::abs(nearest->second - value) < 0.01 ? rate : QLatin1String(nearest->first);
}

// Where the range ends at 11, as for mpeg2video, stored values 1 to 3 are a second notation and
// pass through untouched; clamping would turn each of them into 8. So 2 stays 2 and 10 stays 10,
// but 0 becomes 8. For mpeg4 a stored 2 is clamped to 8.
qint64 writtenIntraDcPrecision(const QString& encoder, qint64 stored)
{
    const ValueRange& bits = rangesOfEncoder(encoder).intraDcBits;
    const bool aboveEight = stored >= 1 && stored <= 3 && bits.high == 11;
    return aboveEight ? stored : bits.clamp(stored);
}

} // namespace kestrova
