#pragma once

// Sources as they come from downloads, rips, cameras and players, made
// small with ffmpeg's lavfi sources: a clip cut off part way (an
// interrupted download), one with noise in its middle or zeros over its
// end (a bad sector, a copy that broke off into a file made at full size),
// a recording whose sound stops before its picture, a Matroska file with
// two audio tracks, two subtitle tracks and a font, an MP3 and an MP4 film
// with their cover pictures, an interlaced MPEG-2 transport stream, a VP8
// WebM with an alpha plane (a web designer's overlay) and a recording with
// dozens of sound tracks (a multitrack session's bounce). Each maker
// returns true when the file was written.

#include "support/test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace kestrova::test {

namespace media_detail {

inline bool ffmpegRun(const QStringList& args)
{
    const QString ffmpeg = findTool(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        return false;
    QStringList all{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-v"),
                    QStringLiteral("error"), QStringLiteral("-y")};
    all << args;
    return runTool(ffmpeg, all) == 0;
}

inline bool writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// A 64x64 JPEG picture, as a cover.
inline bool makeCoverPicture(const QString& path)
{
    return ffmpegRun({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("testsrc=size=64x64:rate=1"), QStringLiteral("-frames:v"), QStringLiteral("1"),
                      path});
}

} // namespace media_detail

// A clip of `seconds` from lavfi's `picture` source (a mono 48 kHz tone
// beside it), encoded with `videoOptions`, in the container the name's
// extension gives; an MP4 keeps its index at the front, as players' and
// phones' files do, so that a cut copy still opens.
inline bool makeLavfiClip(const QString& path, const QString& picture, double seconds, const QStringList& videoOptions)
{
    const QString length = QString::number(seconds);
    QStringList args{QStringLiteral("-f"),   QStringLiteral("lavfi"),
                     QStringLiteral("-i"),   picture + QStringLiteral(":rate=25:duration=") + length,
                     QStringLiteral("-f"),   QStringLiteral("lavfi"),
                     QStringLiteral("-i"),   QStringLiteral("sine=frequency=440:sample_rate=48000:duration=") + length,
                     QStringLiteral("-c:v"), QStringLiteral("libx264")};
    args << videoOptions << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p") << QStringLiteral("-c:a")
         << QStringLiteral("aac");
    if (path.endsWith(QLatin1String(".mp4")))
        args << QStringLiteral("-movflags") << QStringLiteral("+faststart");
    args << path;
    return media_detail::ffmpegRun(args);
}

// A clip of `seconds` (160x120, 25 fps, a mono 48 kHz tone).
inline bool makeWholeClip(const QString& path, double seconds)
{
    return makeLavfiClip(path, QStringLiteral("testsrc=size=160x120"), seconds,
                         {QStringLiteral("-preset"), QStringLiteral("ultrafast")});
}

// The first `share` of `whole`'s bytes, as a download that broke off
// leaves them.
inline bool makeCutCopy(const QString& whole, const QString& cut, double share)
{
    QFile in(whole);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    return media_detail::writeText(cut, bytes.left(qsizetype(double(bytes.size()) * share)));
}

// A camera's clip of `seconds`: 640x360 at 25 fps with a key frame every
// 2 s, and a mono 48 kHz sound.
inline bool makeCameraClip(const QString& path, double seconds)
{
    return makeLavfiClip(
        path, QStringLiteral("testsrc2=size=640x360"), seconds,
        {QStringLiteral("-preset"), QStringLiteral("veryfast"), QStringLiteral("-g"), QStringLiteral("50")});
}

// A copy of `whole` with `bytes` of noise (the same noise each time)
// written over the bytes at its middle.
inline bool makeNoisyCopy(const QString& whole, const QString& noisy, qsizetype bytes)
{
    QFile in(whole);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QByteArray data = in.readAll();
    const qsizetype middle = data.size() / 2;
    if (middle + bytes > data.size())
        return false;
    quint32 x = 1;
    for (qsizetype i = 0; i < bytes; ++i) {
        x = (x * 1103515245u + 12345u) & 0x7fffffffu;
        data[middle + i] = char((x >> 16) & 0xff);
    }
    return media_detail::writeText(noisy, data);
}

// A copy of `whole` whose last `share` of bytes are zeros.
inline bool makeZeroedTailCopy(const QString& whole, const QString& zeroed, double share)
{
    QFile in(whole);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QByteArray data = in.readAll();
    const qsizetype from = data.size() - qsizetype(double(data.size()) * share);
    data.replace(from, data.size() - from, QByteArray(data.size() - from, '\0'));
    return media_detail::writeText(zeroed, data);
}

// A recording of `videoSeconds` of picture (160x120, 25 fps) whose sound (a
// mono 48 kHz tone) stops after `soundSeconds`.
inline bool makeShortSoundClip(const QString& path, double videoSeconds, double soundSeconds)
{
    return media_detail::ffmpegRun(
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("testsrc=size=160x120:rate=25:duration=") + QString::number(videoSeconds), QStringLiteral("-f"),
         QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("sine=frequency=440:sample_rate=48000:duration=") + QString::number(soundSeconds),
         QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
         QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"), path});
}

// A 1 s Matroska file, as a rip holds it: the 4:2:0 video, an English 5.1
// and a German stereo track, an SRT and an ASS subtitle track and a font
// attachment.
inline bool makeMultiTrackMkv(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    const QString srt = folder + QStringLiteral("/multitrack-subs.srt");
    const QString ass = folder + QStringLiteral("/multitrack-subs.ass");
    const QString font = folder + QStringLiteral("/multitrack-font.ttf");
    if (!media_detail::writeText(srt, "1\n00:00:00,000 --> 00:00:00,900\nHello\n\n"))
        return false;
    if (!media_detail::writeText(ass,
                                 "[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\n"
                                 "Format: Name, Fontname, Fontsize\nStyle: Default,DejaVu Sans,20\n\n"
                                 "[Events]\nFormat: Layer, Start, End, Style, Text\n"
                                 "Dialogue: 0,0:00:00.00,0:00:00.90,Default,Hallo\n"))
        return false;
    // A font as a subtitle's styles need it; its bytes matter only to a player.
    QFile::remove(font);
    QString system;
    runTool(findTool(QStringLiteral("fc-match")),
            {QStringLiteral("-f"), QStringLiteral("%{file}"), QStringLiteral("sans")}, &system);
    if (!(QFileInfo(system).isFile() && QFile::copy(system, font))
        && !media_detail::writeText(font, QByteArray(2048, '\1')))
        return false;
    return media_detail::ffmpegRun({QStringLiteral("-f"),
                                    QStringLiteral("lavfi"),
                                    QStringLiteral("-i"),
                                    QStringLiteral("testsrc=size=160x120:rate=25:duration=1"),
                                    QStringLiteral("-f"),
                                    QStringLiteral("lavfi"),
                                    QStringLiteral("-i"),
                                    QStringLiteral("sine=frequency=300:sample_rate=48000:duration=1"),
                                    QStringLiteral("-f"),
                                    QStringLiteral("lavfi"),
                                    QStringLiteral("-i"),
                                    QStringLiteral("sine=frequency=900:sample_rate=48000:duration=1"),
                                    QStringLiteral("-i"),
                                    srt,
                                    QStringLiteral("-i"),
                                    ass,
                                    QStringLiteral("-map"),
                                    QStringLiteral("0:v"),
                                    QStringLiteral("-map"),
                                    QStringLiteral("1:a"),
                                    QStringLiteral("-map"),
                                    QStringLiteral("2:a"),
                                    QStringLiteral("-map"),
                                    QStringLiteral("3:s"),
                                    QStringLiteral("-map"),
                                    QStringLiteral("4:s"),
                                    QStringLiteral("-c:v"),
                                    QStringLiteral("libx264"),
                                    QStringLiteral("-preset"),
                                    QStringLiteral("ultrafast"),
                                    QStringLiteral("-pix_fmt"),
                                    QStringLiteral("yuv420p"),
                                    QStringLiteral("-c:a"),
                                    QStringLiteral("aac"),
                                    QStringLiteral("-ac:a:0"),
                                    QStringLiteral("6"),
                                    QStringLiteral("-ac:a:1"),
                                    QStringLiteral("2"),
                                    QStringLiteral("-c:s:0"),
                                    QStringLiteral("srt"),
                                    QStringLiteral("-c:s:1"),
                                    QStringLiteral("ass"),
                                    QStringLiteral("-metadata:s:a:0"),
                                    QStringLiteral("language=eng"),
                                    QStringLiteral("-metadata:s:a:1"),
                                    QStringLiteral("language=ger"),
                                    QStringLiteral("-metadata:s:s:0"),
                                    QStringLiteral("language=eng"),
                                    QStringLiteral("-metadata:s:s:1"),
                                    QStringLiteral("language=ger"),
                                    QStringLiteral("-attach"),
                                    font,
                                    QStringLiteral("-metadata:s:t"),
                                    QStringLiteral("mimetype=application/x-truetype-font"),
                                    path});
}

// A 3 s MP3 (a mono 44.1 kHz tone) with a 64x64 JPEG cover picture.
inline bool makeMp3WithCover(const QString& path)
{
    const QString cover = QFileInfo(path).absolutePath() + QStringLiteral("/cover.jpg");
    if (!media_detail::makeCoverPicture(cover))
        return false;
    return media_detail::ffmpegRun({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                    QStringLiteral("sine=frequency=440:sample_rate=44100:duration=3"),
                                    QStringLiteral("-i"), cover, QStringLiteral("-map"), QStringLiteral("0:a"),
                                    QStringLiteral("-map"), QStringLiteral("1:v"), QStringLiteral("-c:a"),
                                    QStringLiteral("libmp3lame"), QStringLiteral("-c:v"), QStringLiteral("copy"),
                                    QStringLiteral("-disposition:v"), QStringLiteral("attached_pic"),
                                    QStringLiteral("-id3v2_version"), QStringLiteral("3"), path});
}

// A 1 s MP4 film (the whole clip above) with a 64x64 JPEG cover picture
// beside its picture and sound, as a download or a tagged film carries it.
inline bool makeFilmWithCover(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    const QString film = folder + QStringLiteral("/film-without-cover.mp4");
    const QString cover = folder + QStringLiteral("/film-cover.jpg");
    if (!makeWholeClip(film, 1) || !media_detail::makeCoverPicture(cover))
        return false;
    return media_detail::ffmpegRun({QStringLiteral("-i"), film, QStringLiteral("-i"), cover, QStringLiteral("-map"),
                                    QStringLiteral("0"), QStringLiteral("-map"), QStringLiteral("1"),
                                    QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-disposition:v:1"),
                                    QStringLiteral("attached_pic"), path});
}

// A few interlaced frames (top field first) of MPEG-2 video with MP2 sound
// in a transport stream, as a camera or a broadcast recording writes 1080i:
// small, but flagged interlaced as the real thing is.
inline bool makeInterlacedTs(const QString& path)
{
    return media_detail::ffmpegRun({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                    QStringLiteral("testsrc=size=320x180:rate=25:duration=0.4"), QStringLiteral("-f"),
                                    QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=0.4"),
                                    QStringLiteral("-c:v"), QStringLiteral("mpeg2video"), QStringLiteral("-flags"),
                                    QStringLiteral("+ilme+ildct"), QStringLiteral("-top"), QStringLiteral("1"),
                                    QStringLiteral("-c:a"), QStringLiteral("mp2"), path});
}

// A 1 s VP8 WebM (160x120, 25 fps) whose picture is half transparent, its
// alpha plane kept beside the picture as libvpx writes it, with an Opus tone.
inline bool makeAlphaWebM(const QString& path)
{
    return media_detail::ffmpegRun(
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("testsrc=size=160x120:rate=25:duration=1,format=yuva420p,colorchannelmixer=aa=0.5"),
         QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("sine=frequency=440:sample_rate=48000:duration=1"), QStringLiteral("-c:v"),
         QStringLiteral("libvpx"), QStringLiteral("-auto-alt-ref"), QStringLiteral("0"), QStringLiteral("-c:a"),
         QStringLiteral("libopus"), path});
}

// A 1 s Matroska clip (160x120 H.264) with `tracks` mono AAC sound tracks,
// each its own tone.
inline bool makeManyTrackClip(const QString& path, int tracks)
{
    QStringList args{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("testsrc=size=160x120:rate=25:duration=1")};
    for (int i = 0; i < tracks; ++i)
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=%1:sample_rate=48000:duration=1").arg(200 + 20 * i);
    for (int i = 0; i <= tracks; ++i)
        args << QStringLiteral("-map") << QString::number(i);
    args << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
         << QStringLiteral("ultrafast") << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p")
         << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a") << QStringLiteral("32k") << path;
    return media_detail::ffmpegRun(args);
}

} // namespace kestrova::test
