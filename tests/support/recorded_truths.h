#pragma once

// Sources whose own packets tell another story than their headers: a
// browser's recording written to a pipe (VP8 and Opus in WebM, no
// Duration, no Cues, a seventh of its 30 fps pictures dropped as a busy
// machine drops them), a DVD recorder's VOB (MPEG-2 and PCM, its clock
// starting at 0.54 s, a white flash as its first picture; also as a PAL
// disc's, with B pictures in groups of 15), a Matroska whose
// sound starts half a second before the picture on negative stamps, a
// radio dump of two Ogg recordings joined as bytes (44.1 kHz stereo, then
// 22.05 kHz mono) and an HEVC recording with one key frame in ten seconds;
// and sources whose headers tell less than their packets: an MP3 joined of
// two rates, an AVI whose index was zeroed and one with dropped (null)
// frames, a WAV whose last chunk claims 2 GB, a security camera's MP4 with
// a gap of missing seconds, an MP4 whose sound starts with an empty edit,
// an FLV of two recordings appended, its stamps restarting, and a camera's
// MP4 whose stamps step a second at a time.
// Each maker returns true when the file was written.

#include "support/recorded_media.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QtEndian>

#include <algorithm>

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
        && media_detail::ffmpegRun(QStringList{QStringLiteral("-i"), plain, QStringLiteral("-itsoffset"),
                                               QString::number(-lead), QStringLiteral("-i"), plain,
                                               QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-map"),
                                               QStringLiteral("1:a"), QStringLiteral("-c"), QStringLiteral("copy"),
                                               QStringLiteral("-avoid_negative_ts"), QStringLiteral("disabled"), path});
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

// Two MP3 recordings of `seconds` each joined as bytes: 44.1 kHz stereo
// with its own Xing header, then 22.05 kHz mono. The header counts the
// first part only.
inline bool makeJoinedRatesMp3(const QString& path, double seconds)
{
    const QString first = path + QStringLiteral(".1.mp3");
    const QString second = path + QStringLiteral(".2.mp3");
    const auto tone = [&](const QString& file, int rate, int channels, int frequency) {
        return media_detail::ffmpegRun(
            {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("sine=frequency=%1:sample_rate=%2:duration=%3").arg(frequency).arg(rate).arg(seconds),
             QStringLiteral("-ac"), QString::number(channels), QStringLiteral("-c:a"), QStringLiteral("libmp3lame"),
             file});
    };
    const bool made = tone(first, 44100, 2, 440) && tone(second, 22050, 1, 660)
        && media_detail::writeText(path, fileBytes(first) + fileBytes(second));
    QFile::remove(first);
    QFile::remove(second);
    return made;
}

// `seconds` of a 25 fps AVI (MPEG-4 and MP3) whose index's entries are all
// zeros, its data whole, as a recorder that crashed while writing its
// index leaves it: ffmpeg reads its chunks in turn.
inline bool makeZeroedIndexAvi(const QString& path, double seconds)
{
    const QString whole = path + QStringLiteral(".whole.avi");
    const QString length = QString::number(seconds);
    bool made =
        media_detail::ffmpegRun({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                 QStringLiteral("testsrc2=size=160x120:rate=25:duration=") + length,
                                 QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                 QStringLiteral("sine=frequency=440:sample_rate=44100:duration=") + length,
                                 QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-q:v"),
                                 QStringLiteral("5"), QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), whole});
    QByteArray data = made ? fileBytes(whole) : QByteArray();
    const qsizetype index = data.lastIndexOf("idx1");
    made = made && index > 0 && index + 8 <= data.size();
    if (made) {
        const qsizetype size = qsizetype(qFromLittleEndian<quint32>(data.constData() + index + 4));
        const qsizetype end = std::min(data.size(), index + 8 + size);
        for (qsizetype i = index + 8; i < end; ++i)
            data[i] = 0;
        made = media_detail::writeText(path, data);
    }
    QFile::remove(whole);
    return made;
}

// `seconds` of a 25 fps webcam AVI (MPEG-4) whose pictures from `from` to
// `to` s were dropped: the muxer writes a null frame in each one's place.
inline bool makeNullFramesAvi(const QString& path, double seconds, double from, double to)
{
    return media_detail::ffmpegRun(
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("testsrc2=size=160x120:rate=25:duration=") + QString::number(seconds), QStringLiteral("-vf"),
         QStringLiteral("select='not(between(t\\,%1\\,%2))'").arg(from).arg(to - 0.001), QStringLiteral("-fps_mode"),
         QStringLiteral("vfr"), QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-q:v"),
         QStringLiteral("5"), path});
}

// A security camera's MP4 of `seconds` at 25 fps (H.264, no sound) in
// which the pictures from `from` to `to` s are missing, its stamps
// running over the gap.
inline bool makeGapCameraMp4(const QString& path, double seconds, double from, double to)
{
    return media_detail::ffmpegRun(
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("testsrc2=size=160x120:rate=25:duration=") + QString::number(seconds), QStringLiteral("-vf"),
         QStringLiteral("select='not(between(t\\,%1\\,%2))'").arg(from).arg(to - 0.001), QStringLiteral("-fps_mode"),
         QStringLiteral("passthrough"), QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
         QStringLiteral("ultrafast"), QStringLiteral("-g"), QStringLiteral("25"), QStringLiteral("-pix_fmt"),
         QStringLiteral("yuv420p"), path});
}

// An MP4 of `seconds` of 25 fps H.264 whose AAC sound starts `late` s in,
// by an empty edit at the start of its track: the lead is silence.
inline bool makeEmptyEditSoundMp4(const QString& path, double seconds, double late)
{
    const QString picture = path + QStringLiteral(".v.mp4");
    const QString sound = path + QStringLiteral(".a.m4a");
    const bool made = media_detail::ffmpegRun(
                          {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("testsrc2=size=160x120:rate=25:duration=") + QString::number(seconds),
                           QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                           QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), picture})
        && media_detail::ffmpegRun({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                    QStringLiteral("sine=frequency=440:sample_rate=48000:duration=")
                                        + QString::number(seconds - late),
                                    QStringLiteral("-c:a"), QStringLiteral("aac"), sound})
        && media_detail::ffmpegRun({QStringLiteral("-i"), picture, QStringLiteral("-itsoffset"), QString::number(late),
                                    QStringLiteral("-i"), sound, QStringLiteral("-map"), QStringLiteral("0"),
                                    QStringLiteral("-map"), QStringLiteral("1"), QStringLiteral("-c"),
                                    QStringLiteral("copy"), path});
    QFile::remove(picture);
    QFile::remove(sound);
    return made;
}

// A WAV of `seconds` of 44.1 kHz stereo whose last chunk, a LIST after the
// sound, claims 2 GB that the file does not hold, as some editors leave it.
inline bool makeWavWithOverlongList(const QString& path, double seconds)
{
    const QString whole = path + QStringLiteral(".whole.wav");
    bool made = media_detail::ffmpegRun(
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("sine=frequency=440:sample_rate=44100:duration=") + QString::number(seconds),
         QStringLiteral("-ac"), QStringLiteral("2"), whole});
    QByteArray data = made ? fileBytes(whole) : QByteArray();
    made = made && data.size() > 44;
    if (made) {
        const auto little = [](quint32 value) {
            QByteArray bytes(4, '\0');
            qToLittleEndian(value, bytes.data());
            return bytes;
        };
        data +=
            QByteArray("LIST") + little(0x7ffffff0u) + QByteArray("INFOISFT") + little(6) + QByteArray("Lavf\0\0", 6);
        qToLittleEndian(quint32(data.size() - 8), data.data() + 4);
        made = media_detail::writeText(path, data);
    }
    QFile::remove(whole);
    return made;
}

// Two FLV recordings of `seconds` each (FLV1 and MP3 at 25 fps) appended as
// a recorder that restarts its clock writes them: the second's tags, its
// stamps from 0 again, after the first's.
inline bool makeRestartingFlv(const QString& path, double seconds)
{
    QByteArray parts[2];
    for (int i = 0; i < 2; ++i) {
        const QString part = path + QStringLiteral(".%1.flv").arg(i);
        const bool made = media_detail::ffmpegRun(
            {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("testsrc2=size=160x120:rate=25:duration=") + QString::number(seconds), QStringLiteral("-f"),
             QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=%2").arg(440 + 220 * i).arg(seconds),
             QStringLiteral("-c:v"), QStringLiteral("flv1"), QStringLiteral("-c:a"), QStringLiteral("libmp3lame"),
             part});
        parts[i] = made ? fileBytes(part) : QByteArray();
        QFile::remove(part);
        if (parts[i].size() < 13)
            return false;
    }
    // The second's tags after its header (9 bytes and the first tag size),
    // but its script tag: "type, 3 bytes of size, 7 of stamp and stream,
    // the data, 4 bytes of the tag's size".
    QByteArray joined = parts[0];
    const QByteArray& second = parts[1];
    for (qsizetype at = 13; at + 11 <= second.size();) {
        const qsizetype size = (qsizetype(quint8(second[at + 1])) << 16) | (qsizetype(quint8(second[at + 2])) << 8)
            | qsizetype(quint8(second[at + 3]));
        const qsizetype tag = 11 + size + 4;
        if (at + tag > second.size())
            break;
        if (quint8(second[at]) != 18)
            joined += second.mid(at, tag);
        at += tag;
    }
    return media_detail::writeText(path, joined);
}

// A camera's MP4 of `seconds` at 30 fps (H.264, no sound) that stamps
// every picture of a second with the second's end, its decoding times
// running on a thirtieth of a second apart: ffmpeg's decoder plays its
// pictures at their decoding times. `extra` goes to the muxer.
inline bool makeSecondStampedMp4(const QString& path, double seconds, const QStringList& extra = {})
{
    const QString plain = path + QStringLiteral(".plain.mp4");
    const bool made =
        media_detail::ffmpegRun({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                 QStringLiteral("testsrc2=size=160x120:rate=30:duration=") + QString::number(seconds),
                                 QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                                 QStringLiteral("ultrafast"), QStringLiteral("-bf"), QStringLiteral("0"),
                                 QStringLiteral("-g"), QStringLiteral("30"), QStringLiteral("-pix_fmt"),
                                 QStringLiteral("yuv420p"), QStringLiteral("-video_track_timescale"),
                                 QStringLiteral("1000"), plain})
        && media_detail::ffmpegRun(QStringList{QStringLiteral("-i"), plain, QStringLiteral("-c"),
                                               QStringLiteral("copy"), QStringLiteral("-bsf:v"),
                                               QStringLiteral("setts=pts=1000*(floor(N/30)+1):dts=floor(N*1000/30)"),
                                               QStringLiteral("-video_track_timescale"), QStringLiteral("1000")}
                                   + extra + QStringList{path});
    QFile::remove(plain);
    return made;
}

} // namespace kestrova::test
