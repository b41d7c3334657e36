#pragma once

// Sources whose own packets tell another story than their headers: a
// browser's recording written to a pipe (VP8 and Opus in WebM, no
// Duration, no Cues, a seventh of its 30 fps pictures dropped as a busy
// machine drops them), a DVD recorder's VOB (MPEG-2 and PCM, its clock
// starting at 0.54 s, a white flash as its first picture; also as a PAL
// disc's, with B pictures in groups of 15), a Matroska whose
// sound starts half a second before the picture on negative stamps, a
// radio dump of two Ogg recordings joined as bytes (44.1 kHz stereo, then
// 22.05 kHz mono) and an HEVC recording with one key frame in ten seconds.
// Each maker returns true when the file was written.

#include "support/recorded_media.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

namespace kestrova::test {

// The browser's 30 fps pictures that reach the file: each picture but every
// seventh's fourth.
inline constexpr int kBrowserRate = 30;
inline int browserPictures(double seconds)
{
    const int made = int(seconds * kBrowserRate + 0.5);
    return made - (made + 3) / 7;
}

// `seconds` of a browser's recording, written to a pipe as its recorder
// writes it.
inline bool makeBrowserRecording(const QString& path, double seconds)
{
    const QString ffmpeg = findTool(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        return false;
    const QString length = QString::number(seconds);
    QProcess run;
    run.setStandardInputFile(QProcess::nullDevice());
    run.setStandardOutputFile(path);
    run.setStandardErrorFile(QProcess::nullDevice());
    run.start(ffmpeg,
              {QStringLiteral("-hide_banner"),
               QStringLiteral("-v"),
               QStringLiteral("error"),
               QStringLiteral("-f"),
               QStringLiteral("lavfi"),
               QStringLiteral("-i"),
               QStringLiteral("testsrc2=size=320x180:rate=%1:duration=%2").arg(kBrowserRate).arg(length),
               QStringLiteral("-f"),
               QStringLiteral("lavfi"),
               QStringLiteral("-i"),
               QStringLiteral("sine=frequency=440:sample_rate=48000:duration=") + length,
               QStringLiteral("-vf"),
               QStringLiteral("select='not(eq(mod(n\\,7)\\,3))'"),
               QStringLiteral("-fps_mode"),
               QStringLiteral("passthrough"),
               QStringLiteral("-c:v"),
               QStringLiteral("libvpx"),
               QStringLiteral("-deadline"),
               QStringLiteral("realtime"),
               QStringLiteral("-cpu-used"),
               QStringLiteral("8"),
               QStringLiteral("-b:v"),
               QStringLiteral("400k"),
               QStringLiteral("-c:a"),
               QStringLiteral("libopus"),
               QStringLiteral("-f"),
               QStringLiteral("webm"),
               QStringLiteral("pipe:1")});
    return waitForStart(run) && waitForEnd(run, 120000) && run.exitStatus() == QProcess::NormalExit
        && run.exitCode() == 0 && QFile(path).size() > 0;
}

// `seconds` of a DVD recorder's VOB at 25 fps: MPEG-2 and stereo PCM, the
// muxer's clock starting at 0.54 s, the first picture all white.
inline bool makeRecorderVob(const QString& path, double seconds)
{
    const QString length = QString::number(seconds);
    return media_detail::ffmpegRun({QStringLiteral("-f"),
                                    QStringLiteral("lavfi"),
                                    QStringLiteral("-i"),
                                    QStringLiteral("testsrc2=size=352x288:rate=25:duration=") + length,
                                    QStringLiteral("-f"),
                                    QStringLiteral("lavfi"),
                                    QStringLiteral("-i"),
                                    QStringLiteral("sine=frequency=440:sample_rate=48000:duration=") + length,
                                    QStringLiteral("-vf"),
                                    QStringLiteral("drawbox=c=white:t=fill:enable='eq(n,0)'"),
                                    QStringLiteral("-c:v"),
                                    QStringLiteral("mpeg2video"),
                                    QStringLiteral("-b:v"),
                                    QStringLiteral("2M"),
                                    QStringLiteral("-c:a"),
                                    QStringLiteral("pcm_s16be"),
                                    QStringLiteral("-ac"),
                                    QStringLiteral("2"),
                                    QStringLiteral("-muxrate"),
                                    QStringLiteral("10080k"),
                                    QStringLiteral("-packetsize"),
                                    QStringLiteral("2048"),
                                    QStringLiteral("-f"),
                                    QStringLiteral("vob"),
                                    path});
}

// `seconds` of a DVD recorder's VOB as it writes a PAL disc's: 720x576
// MPEG-2 in groups of 15 with B pictures, stereo PCM, the muxer's clock
// starting at 0.54 s, the first picture all white. Its first key frame
// spans many packs, and a seek to its start lands on the next.
inline bool makeDvdRecorderVob(const QString& path, double seconds)
{
    const QString length = QString::number(seconds);
    return media_detail::ffmpegRun({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                    QStringLiteral("testsrc2=size=720x576:rate=25:duration=") + length,
                                    QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                    QStringLiteral("sine=frequency=440:sample_rate=48000:duration=") + length,
                                    QStringLiteral("-vf"), QStringLiteral("drawbox=c=white:t=fill:enable='eq(n,0)'"),
                                    QStringLiteral("-target"), QStringLiteral("pal-dvd"), QStringLiteral("-c:a"),
                                    QStringLiteral("pcm_s16be"), QStringLiteral("-ac"), QStringLiteral("2"), path});
}

// A Matroska of `seconds` of 25 fps H.264 whose AAC sound starts `lead` s
// before the picture, on negative stamps, as cameras and some muxers write.
inline bool makeNegativeSoundMkv(const QString& path, double seconds, double lead)
{
    const QString plain = path + QStringLiteral(".plain.mkv");
    const bool made =
        media_detail::ffmpegRun(
            {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("testsrc2=size=320x180:rate=25:duration=") + QString::number(seconds), QStringLiteral("-f"),
             QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("sine=frequency=440:sample_rate=48000:duration=") + QString::number(seconds + lead),
             QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"),
             QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"),
             plain})
        && media_detail::ffmpegRun({QStringLiteral("-i"), plain, QStringLiteral("-itsoffset"), QString::number(-lead),
                                    QStringLiteral("-i"), plain, QStringLiteral("-map"), QStringLiteral("0:v"),
                                    QStringLiteral("-map"), QStringLiteral("1:a"), QStringLiteral("-c"),
                                    QStringLiteral("copy"), QStringLiteral("-avoid_negative_ts"),
                                    QStringLiteral("disabled"), path});
    QFile::remove(plain);
    return made;
}

// A radio dump: `seconds` of 44.1 kHz stereo Vorbis, then a second logical
// stream of `seconds` of 22.05 kHz mono, joined as `cat a.ogg b.ogg` joins
// them.
inline bool makeChainedOgg(const QString& path, double seconds)
{
    const QString first = path + QStringLiteral(".1.ogg");
    const QString second = path + QStringLiteral(".2.ogg");
    const auto tone = [&](const QString& file, int rate, int channels, int frequency) {
        return media_detail::ffmpegRun(
            {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("sine=frequency=%1:sample_rate=%2:duration=%3").arg(frequency).arg(rate).arg(seconds),
             QStringLiteral("-ac"), QString::number(channels), QStringLiteral("-c:a"), QStringLiteral("libvorbis"),
             file});
    };
    bool made = tone(first, 44100, 2, 440) && tone(second, 22050, 1, 660);
    if (made) {
        QFile out(path);
        QFile a(first);
        QFile b(second);
        made = out.open(QIODevice::WriteOnly) && a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly)
            && out.write(a.readAll()) > 0 && out.write(b.readAll()) > 0;
    }
    QFile::remove(first);
    QFile::remove(second);
    return made;
}

// `seconds` of 25 fps HEVC with a key frame only every ten seconds, and a
// stereo AAC tone, in an MP4.
inline bool makeLongGopHevc(const QString& path, double seconds)
{
    const QString length = QString::number(seconds);
    return media_detail::ffmpegRun({QStringLiteral("-f"),
                                    QStringLiteral("lavfi"),
                                    QStringLiteral("-i"),
                                    QStringLiteral("testsrc2=size=320x180:rate=25:duration=") + length,
                                    QStringLiteral("-f"),
                                    QStringLiteral("lavfi"),
                                    QStringLiteral("-i"),
                                    QStringLiteral("sine=frequency=440:sample_rate=48000:duration=") + length,
                                    QStringLiteral("-c:v"),
                                    QStringLiteral("libx265"),
                                    QStringLiteral("-preset"),
                                    QStringLiteral("ultrafast"),
                                    QStringLiteral("-x265-params"),
                                    QStringLiteral("keyint=250:min-keyint=250:scenecut=0:log-level=error"),
                                    QStringLiteral("-pix_fmt"),
                                    QStringLiteral("yuv420p"),
                                    QStringLiteral("-c:a"),
                                    QStringLiteral("aac"),
                                    QStringLiteral("-ac"),
                                    QStringLiteral("2"),
                                    path});
}

// Two transport stream recordings of `seconds` each joined as bytes, the
// second's clock `jump` s on and its picture of another size (352x288
// after 320x180), as a receiver's recordings of two programmes joined.
inline bool makeJoinedResizedTs(const QString& path, double seconds, double jump)
{
    const QString first = path + QStringLiteral(".1.ts");
    const QString second = path + QStringLiteral(".2.ts");
    bool made = makeRecorderClip(first, seconds)
        && makeRecorderClip(second, seconds,
                            {QStringLiteral("-s"), QStringLiteral("352x288"), QStringLiteral("-output_ts_offset"),
                             QString::number(jump)});
    if (made) {
        QFile a(first);
        QFile b(second);
        QFile joined(path);
        made = a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) && joined.open(QIODevice::WriteOnly)
            && joined.write(a.readAll()) > 0 && joined.write(b.readAll()) > 0;
    }
    QFile::remove(first);
    QFile::remove(second);
    return made;
}

// A WebM of `pictureSeconds` of 25 fps VP8 beside `soundSeconds` of Opus,
// as a screen recorder leaves one whose sound runs on.
inline bool makeLongerSoundWebm(const QString& path, double pictureSeconds, double soundSeconds)
{
    return media_detail::ffmpegRun(
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("testsrc=size=160x120:rate=25:duration=") + QString::number(pictureSeconds),
         QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("sine=frequency=440:sample_rate=48000:duration=") + QString::number(soundSeconds),
         QStringLiteral("-c:v"), QStringLiteral("libvpx"), QStringLiteral("-deadline"), QStringLiteral("realtime"),
         QStringLiteral("-cpu-used"), QStringLiteral("8"), QStringLiteral("-b:v"), QStringLiteral("300k"),
         QStringLiteral("-c:a"), QStringLiteral("libopus"), path});
}

} // namespace kestrova::test
