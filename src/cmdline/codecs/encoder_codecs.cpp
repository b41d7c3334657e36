/*
 * Turns an encoder's name into the name of the codec it writes, in three steps: a table for names
 * that differ from their codec, a test that gives up on names it cannot place, and the name itself
 * for the rest. An empty answer means either that nothing is encoded or that the codec is unknown;
 * the result alone does not tell the two apart.
 */
#include "cmdline/codecs/encoder_codecs.h"

#include <utility>

namespace kestrova {

QString codecOfEncoder(const QString& encoder)
{
    QString name = encoder.trimmed().toLower();
    if (name.isEmpty() || name == QLatin1String("copy"))
        return {};
    static const std::pair<const char*, const char*> named[] = {
        {"libx264", "h264"},
        {"libx264rgb", "h264"},
        {"h264_nvenc", "h264"},
        {"h264_qsv", "h264"},
        {"h264_amf", "h264"},
        {"libx265", "hevc"},
        {"hevc_nvenc", "hevc"},
        {"hevc_qsv", "hevc"},
        {"hevc_amf", "hevc"},
        {"libvpx-vp9", "vp9"},
        {"vp9_qsv", "vp9"},
        {"libvpx", "vp8"},
        {"libaom-av1", "av1"},
        {"libsvtav1", "av1"},
        {"librav1e", "av1"},
        {"av1_qsv", "av1"},
        {"av1_nvenc", "av1"},
        {"av1_amf", "av1"},
        {"mpeg2_qsv", "mpeg2video"},
        {"libxvid", "mpeg4"},
        {"prores_ks", "prores"},
        {"prores_aw", "prores"},
        {"libtheora", "theora"},
        {"flv", "flv1"},
        {"libwebp", "webp"},
        {"libxavs", "cavs"},
        {"msmpeg4", "msmpeg4v3"},
        {"libfdk_aac", "aac"},
        {"libfaac", "aac"},
        {"libvo_aacenc", "aac"},
        {"libmp3lame", "mp3"},
        {"libshine", "mp3"},
        {"ac3_fixed", "ac3"},
        {"libopus", "opus"},
        {"libvorbis", "vorbis"},
        {"mp2fixed", "mp2"},
        {"libtwolame", "mp2"},
        {"dca", "dts"},
        {"libgsm", "gsm"},
        {"libopencore_amrnb", "amr_nb"},
        {"libvo_amrwbenc", "amr_wb"},
        {"real_144", "ra_144"},
        {"libspeex", "speex"},
        {"libilbc", "ilbc"},
    };
    // The table has to be searched before the test below, which would reject many of its names:
    // libx264 starts with lib and prores_ks has an underscore. An unlisted hardware encoder such
    // as h264_vaapi is rejected there, while pcm_s16le passes as its own codec.
    for (const auto& [encoderName, codec] : named)
        if (name == QLatin1String(encoderName))
            return QLatin1String(codec);
    // The other encoders of this list's kind (hardware, outside libraries)
    // are not known here; ffmpeg's own encoders write the codec they are
    // named for.
    const bool sampleFormat = name.startsWith(QLatin1String("pcm_")) || name.startsWith(QLatin1String("adpcm_"));
    if (name.startsWith(QLatin1String("lib")) || (name.contains(QLatin1Char('_')) && !sampleFormat))
        return {};
    return name;
}

} // namespace kestrova
