/*
 * Turns a codec choice and its advanced options into an ffmpeg encoder name, and that name into
 * the value ranges the encoder accepts. The name is the only link between the two steps: it is
 * looked up exactly as spelled, so a name changed in one place must be changed in the other. An
 * encoder without an entry gets default ranges instead of an error. The quantiser limits are then
 * fitted to the ranges the caller passes in.
 */
#include "cmdline/encoder_ranges.h"

#include "batch/module_state.h"
#include "batch/text_compare.h"

#include <map>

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
    EncoderRanges r;
    r.quantiser = {1, 31};
    r.crf = {1, 31};
    r.quality = {1, 31};
    return r;
}

EncoderRanges vpx(ValueRange cpuUsed)
{
    EncoderRanges r;
    r.quantiser = {0, 63};
    r.crf = {0, 63};
    r.crfWithinQuantisers = true;
    r.cpuUsed = cpuUsed;
    return r;
}

// Built once, on the first call, and only read after that, so references into it stay valid until
// the program ends.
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
        // Starts from the libvpx ranges, so quantiser and crf stay 0 to 63, and adds a limit on
        // the lag frames.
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
        EncoderRanges theora;
        theora.crf = {0, 10};
        theora.quality = {0, 10};
        t[QStringLiteral("libtheora")] = theora;
        return t;
    }();
    return ranges;
}

} // namespace

// When several hardware options are set, the order of the tests decides: with NVEnc and QuickIntel
// both on, H264 gives h264_nvenc.
QString VideoEncoderName(const VideoObject& video, const AdvancedObject& a)
{
    const QString& codec = video.codec;
    const bool nvenc = a.EncodeOption_HWEncodingNVEnc;
    const bool qsv = a.EncodeOption_HWEncodingQuickIntel;
    const bool amf = a.EncodeOption_HWEncodingAMF;
    if (is(codec, "H264"))
        return nvenc ? QStringLiteral("h264_nvenc") : qsv ? QStringLiteral("h264_qsv") : amf ? QStringLiteral("h264_amf") : QStringLiteral("libx264");
    if (is(codec, "H265"))
        return nvenc ? QStringLiteral("hevc_nvenc") : qsv ? QStringLiteral("hevc_qsv") : amf ? QStringLiteral("hevc_amf") : QStringLiteral("libx265");
    if (is(codec, "VP9"))
        return qsv ? QStringLiteral("vp9_qsv") : QStringLiteral("libvpx-vp9");
    if (is(codec, "AV1")) {
        // QuickIntel is tested first here, unlike for H264 and H265: with NVEnc also on, the
        // result is av1_qsv.
        if (qsv || nvenc || amf)
            return qsv ? QStringLiteral("av1_qsv") : nvenc ? QStringLiteral("av1_nvenc") : QStringLiteral("av1_amf");
        return a.EncodeOption_AV1Encoder == 0 ? QStringLiteral("libaom-av1")
            : a.EncodeOption_AV1Encoder == 1  ? QStringLiteral("libsvtav1")
                                              : QString();
    }
    if (is(codec, "MPEG2VIDEO"))
        return qsv ? QStringLiteral("mpeg2_qsv") : QStringLiteral("mpeg2video");
    if (is(codec, "XVID"))
        return FFmpegHasLibxvid ? QStringLiteral("libxvid") : QStringLiteral("mpeg4");
    static const std::pair<const char*, const char*> plain[] = {
        {"H264RGB", "libx264rgb"}, {"VP8", "libvpx"},    {"DX50", "mpeg4"},   {"THEORA", "libtheora"},
        {"Sorenson", "flv"},        {"MSMPEG4", "msmpeg4"}, {"DNxHR", "dnxhd"},
    };
    for (const auto& [name, encoder] : plain)
        if (is(codec, name))
            return QLatin1String(encoder);
    // Must come before the fallback below, which would turn a pass-through codec into an encoder
    // name.
    if (isPassThru(codec))
        return QString();
    // Any other codec is taken to be named like its encoder but for case: "WMV2" becomes "wmv2",
    // which has ranges in the table.
    return codec.toLower();
}

// Hardware encoders such as h264_nvenc have no entry and get the default ranges. The reference is
// to static data, so callers may keep it.
const EncoderRanges& RangesOfEncoder(const QString& encoder)
{
    static const EncoderRanges wide;
    const auto it = table().find(encoder);
    return it == table().end() ? wide : it->second;
}

QuantiserLimits WrittenQuantiserLimits(const AdvancedObject& a, const EncoderRanges& ranges)
{
    const qint64 maximum = ranges.quantiser.clamp(a.EncodeOption_Qmax);
    // The maximum wins when the two cross: for libx264, a Qmin of 40 with a Qmax of 20 gives 20
    // and 20. It has to be worked out first, as it caps the minimum.
    const qint64 minimum = std::min(ranges.quantiser.clamp(a.EncodeOption_Qmin), maximum);
    return {minimum, maximum};
}

} // namespace kestrova
