/*
 * Turns the codec and encoder choices of the settings into the encoder name ffmpeg is given, and
 * settles the pixel format's name. Codecs with a choice of encoders are decided first, then a
 * table of fixed names, and what is left is lower-cased as it stands. An empty name means that
 * there is no encoder to name, so callers have to allow for it. The size table's name differs from
 * ffmpeg's for one codec.
 */
#include "rules/video_encoder.h"

#include "batch/text_compare.h"
#include "prefs/ffmpeg_capabilities.h"
#include "records/advanced_record.h"
#include "records/batch_item.h"
#include "records/video_record.h"

namespace kestrova {

namespace {

bool is(const QString& codec, const char* name)
{
    return sameText(codec, QLatin1String(name));
}

} // namespace

// DNxHR is encoded by "dnxhd", the name a DNxHD codec also comes to, so it gets a name of its own
// here to keep the two apart.
QString sizeTableEncoder(const VideoObject& video, const AdvancedObject& advanced)
{
    return is(video.codec, "DNxHR") ? QStringLiteral("dnxhr") : videoEncoderName(video, advanced);
}

QString videoEncoderName(const VideoObject& video, const AdvancedObject& a)
{
    const QString& codec = video.codec;
    const bool nvenc = a.EncodeOption_HWEncodingNVEnc;
    const bool qsv = a.EncodeOption_HWEncodingQuickIntel;
    const bool amf = a.EncodeOption_HWEncodingAMF;
    // With more than one hardware flag set, NVEnc goes before QSV and QSV before AMF.
    if (is(codec, "H264"))
        return nvenc ? QStringLiteral("h264_nvenc")
            : qsv    ? QStringLiteral("h264_qsv")
            : amf    ? QStringLiteral("h264_amf")
                     : QStringLiteral("libx264");
    if (is(codec, "H265"))
        return nvenc ? QStringLiteral("hevc_nvenc")
            : qsv    ? QStringLiteral("hevc_qsv")
            : amf    ? QStringLiteral("hevc_amf")
                     : QStringLiteral("libx265");
    // Only the QSV flag counts here; with NVEnc or AMF set the software encoder is still named.
    if (is(codec, "VP9"))
        return qsv ? QStringLiteral("vp9_qsv") : QStringLiteral("libvpx-vp9");
    if (is(codec, "AV1")) {
        // QSV goes first here, unlike for H264: with QSV and NVEnc both set this gives av1_qsv,
        // where H264 gives h264_nvenc.
        if (qsv || nvenc || amf)
            return qsv ? QStringLiteral("av1_qsv") : nvenc ? QStringLiteral("av1_nvenc") : QStringLiteral("av1_amf");
        return a.EncodeOption_AV1Encoder == 0 ? QStringLiteral("libaom-av1")
            : a.EncodeOption_AV1Encoder == 1  ? QStringLiteral("libsvtav1")
                                              : QString();
    }
    if (is(codec, "MPEG2VIDEO"))
        return qsv ? QStringLiteral("mpeg2_qsv") : QStringLiteral("mpeg2video");
    // The answer depends on the capabilities known at the time of the call, so the same settings
    // can give two names.
    if (is(codec, "XVID"))
        return ffmpegCapabilities().FFmpegHasLibxvid ? QStringLiteral("libxvid") : QStringLiteral("mpeg4");
    if (is(codec, "Prores")) {
        static const char* const encoders[] = {"prores", "prores_ks", "prores_aw"};
        const qint64 row = a.EncodeOption_ProresEncoder;
        // The range is checked before the array is read; a row outside 0 to 2 gives no name.
        return row >= 0 && row <= 2 ? QLatin1String(encoders[row]) : QString();
    }
    // The names the builder maps (the rest are written as they are).
    static const std::pair<const char*, const char*> plain[] = {
        {"H264RGB", "libx264rgb"},
        {"VP8", "libvpx"},
        {"DX50", "mpeg4"},
        {"THEORA", "libtheora"},
        {"Sorenson", "flv"},
        {"DNxHR", "dnxhd"},
        {"QUICKTIME RLE", "qtrle"},
        {"WEBP", "libwebp"},
        {"AVS", "libxavs"},
        {"Screen Video", "flashsv"},
        {"Screen Video 2", "flashsv2"},
        {"CINEFORM HD", "cfhd"},
        {"JPEG-LS", "jpegls"},
    };
    for (const auto& [name, encoder] : plain)
        if (is(codec, name))
            return QLatin1String(encoder);
    // Has to come before the last line, which would make an encoder name of the pass-through
    // entry.
    if (isPassThru(codec))
        return QString();
    return codec.toLower();
}

QString writtenPixelFormat(const VideoObject& video, const BatchItem& item)
{
    const QString& format = video.PixelFormat;
    const auto advanced = item.advanced();
    // The item's own format is used when none is chosen, for GIF alpha, and for a text with a
    // space in it. An item without an advanced record counts as one without GIF alpha.
    const bool named = !format.isEmpty() && !is(format, "Default") && !(advanced && advanced->EncodeOption_GIFAlpha)
        && !format.contains(QLatin1Char(' '));
    return (named ? format : item.VideoPixelFormat).trimmed().toLower();
}

} // namespace kestrova
