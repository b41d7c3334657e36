#pragma once

// Sound as recorders, rips and music libraries leave it, made small with
// ffmpeg's lavfi sources: PCM of a surround layout (a mixing desk's 7.1
// bounce), a field recorder's twelve tracks without a layout, each track
// at its own level so that their order can be read back, a raw AC-3 5.1
// (side) track as a DVD rip gives it, and an M4A song with its cover
// picture. Each maker returns true when the file was written.

#include "support/cut_and_multitrack_media.h"
#include "support/test_support.h"

#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <utility>

namespace kestrova::test {

// `seconds` of noise at 48 kHz in ffmpeg's layout `layout` ("7.1",
// "5.1(side)", "mono"), each channel carrying it a little quieter than the
// one before (a bounce sounds in every channel), written with `codec`
// (16-bit PCM unless given) into the container the name's extension gives.
inline bool makeSurroundSound(const QString& path, const QString& layout, double seconds = 1.0,
                              const QString& codec = QStringLiteral("pcm_s16le"))
{
    static const std::pair<const char*, int> counts[] = {
        {"mono", 1}, {"stereo", 2},    {"2.1", 3}, {"3.0", 3},       {"4.0", 4}, {"quad", 4}, {"5.0", 5},
        {"5.1", 6},  {"5.1(side)", 6}, {"6.0", 6}, {"hexagonal", 6}, {"6.1", 7}, {"7.1", 8},  {"7.1(wide)", 8}};
    int channels = 0;
    for (const auto& [name, count] : counts)
        if (layout == QLatin1String(name))
            channels = count;
    if (channels == 0)
        return false;
    QStringList pan{QStringLiteral("pan=") + layout};
    for (int c = 0; c < channels; ++c)
        pan << QStringLiteral("c%1=%2*c0").arg(c).arg(1.0 - 0.08 * c, 0, 'f', 2);
    return media_detail::ffmpegRun({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                    QStringLiteral("anoisesrc=d=%1:r=48000:a=0.3").arg(seconds), QStringLiteral("-af"),
                                    pan.join(QLatin1Char('|')), QStringLiteral("-c:a"), codec, path});
}

// The level of track `track` (0 first) of makeUnlaidTracks' recording, as
// a share of the full scale: each track is quieter than the one before.
inline double unlaidTrackLevel(int track)
{
    return 0.6 / (1 << (track / 2)) / (track % 2 == 0 ? 1.0 : 1.41);
}

// A field recorder's multitrack WAV of `tracks` 48 kHz tracks without a
// layout ("12 channels"), each a tone at unlaidTrackLevel(track).
inline bool makeUnlaidTracks(const QString& path, int tracks = 12, double seconds = 1.0)
{
    QStringList expressions;
    for (int t = 0; t < tracks; ++t)
        expressions << QStringLiteral("%1*sin(2*PI*%2*t)").arg(unlaidTrackLevel(t), 0, 'f', 4).arg(300 + 40 * t);
    return media_detail::ffmpegRun(
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("aevalsrc=%1:s=48000:d=%2").arg(expressions.join(QLatin1Char('|'))).arg(seconds),
         QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), path});
}

// A camera's film in Matroska (`seconds` of a 320x180 25 fps H.264
// picture) beside a field recorder's twelve tracks in 16-bit PCM without a
// layout, each at unlaidTrackLevel(track), as an editor's export of the
// two joins them.
inline bool makeFilmWithUnlaidTracks(const QString& path, double seconds = 1.0)
{
    QStringList expressions;
    for (int t = 0; t < 12; ++t)
        expressions << QStringLiteral("%1*sin(2*PI*%2*t)").arg(unlaidTrackLevel(t), 0, 'f', 4).arg(300 + 40 * t);
    return media_detail::ffmpegRun(
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("testsrc2=s=320x180:r=25:d=%1").arg(seconds), QStringLiteral("-f"), QStringLiteral("lavfi"),
         QStringLiteral("-i"),
         QStringLiteral("aevalsrc=%1:s=48000:d=%2").arg(expressions.join(QLatin1Char('|'))).arg(seconds),
         QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
         QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"),
         path});
}

// A 1 s M4A song (a mono 44.1 kHz AAC tone) with a 64x64 JPEG cover
// picture, as a music library keeps it.
inline bool makeM4aWithCover(const QString& path)
{
    const QString cover = QFileInfo(path).absolutePath() + QStringLiteral("/m4a-cover.jpg");
    if (!media_detail::ffmpegRun({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                  QStringLiteral("testsrc=size=64x64:rate=1"), QStringLiteral("-frames:v"),
                                  QStringLiteral("1"), cover}))
        return false;
    return media_detail::ffmpegRun({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                    QStringLiteral("sine=frequency=440:sample_rate=44100:duration=1"),
                                    QStringLiteral("-i"), cover, QStringLiteral("-map"), QStringLiteral("0:a"),
                                    QStringLiteral("-map"), QStringLiteral("1:v"), QStringLiteral("-c:a"),
                                    QStringLiteral("aac"), QStringLiteral("-c:v"), QStringLiteral("copy"),
                                    QStringLiteral("-disposition:v"), QStringLiteral("attached_pic"), path});
}

} // namespace kestrova::test
