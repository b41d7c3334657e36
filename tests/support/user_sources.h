#pragma once

// Sources of every kind users bring, made small (a few seconds of 160x120
// at 25 fps, a stereo tone) in the codecs their makers write: a phone's MP4
// and MOV, a screen recorder's Matroska, a download's WebM, a stream's FLV,
// a Windows film's WMV, a broadcast transport stream, a DVD's program
// stream, an old AVI, an Ogg film; and the sound files: WAV (written to a
// file, to a pipe so that its header's sizes are unknown, by a recorder
// that never closed it), MP3 (one and two joined with cat), FLAC, Ogg
// Vorbis, and M4A with its cover. Beside them the damage that downloads,
// copies and recorders leave: Ogg pages missing from the middle, a WAV
// cut, a FLAC cut part way through a frame, a Matroska cluster overwritten
// (sound_file_faults.h makes the Ogg files with pages missing, the WAVs
// whose header sizes are wrong and the joined files). Each maker returns
// true when the file was written.

#include "support/recorded_media.h"
#include "support/sound_file_faults.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

namespace kestrova::test {

// The picture and sound of every clip below.
inline constexpr int kUserClipRate = 25;
inline constexpr int kUserClipSampleRate = 48000;
inline constexpr int kUserSoundFileRate = 44100;

// A clip of `seconds` (160x120 at 25 fps, a key frame a second, a stereo
// 48 kHz tone), its streams coded with `codecs`, in the container the
// name's extension gives (or `codecs` names with -f).
// The picture (input 0) and the sound (input 1) of a user clip of `seconds`.
inline QStringList userClipInputs(double seconds)
{
    const QString length = QString::number(seconds);
    return {QStringLiteral("-f"),
            QStringLiteral("lavfi"),
            QStringLiteral("-i"),
            QStringLiteral("testsrc=size=160x120:rate=%1:duration=%2").arg(kUserClipRate).arg(length),
            QStringLiteral("-f"),
            QStringLiteral("lavfi"),
            QStringLiteral("-i"),
            QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2").arg(kUserClipSampleRate).arg(length)};
}

inline bool makeUserClip(const QString& path, double seconds, const QStringList& codecs)
{
    QStringList args = userClipInputs(seconds);
    args << QStringLiteral("-ac") << QStringLiteral("2") << QStringLiteral("-g") << QString::number(kUserClipRate);
    args << codecs << path;
    return media_detail::ffmpegRun(args);
}

// A sound file of `seconds` of a stereo 44.1 kHz tone, coded with `codecs`
// in the format of the name's extension.
inline bool makeUserSound(const QString& path, double seconds, const QStringList& codecs = {})
{
    QStringList args{QStringLiteral("-f"),
                     QStringLiteral("lavfi"),
                     QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2")
                         .arg(kUserSoundFileRate)
                         .arg(QString::number(seconds)),
                     QStringLiteral("-ac"),
                     QStringLiteral("2")};
    args << codecs << path;
    return media_detail::ffmpegRun(args);
}

// A WAV of `seconds` as ffmpeg writes it to a pipe: its header cannot be
// gone back to, so the sizes in it stay unknown (all ones).
inline bool makeStreamedWav(const QString& path, double seconds)
{
    QProcess ffmpeg;
    ffmpeg.setStandardInputFile(QProcess::nullDevice());
    ffmpeg.setStandardOutputFile(path);
    ffmpeg.start(findTool(QStringLiteral("ffmpeg")),
                 {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-v"),
                  QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2")
                      .arg(kUserSoundFileRate)
                      .arg(QString::number(seconds)),
                  QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-f"), QStringLiteral("wav"),
                  QStringLiteral("pipe:1")});
    return waitForStart(ffmpeg) && waitForEnd(ffmpeg) && ffmpeg.exitStatus() == QProcess::NormalExit
        && ffmpeg.exitCode() == 0 && QFileInfo(path).size() > 44;
}

// A WAV of `seconds` whose header's sizes (the RIFF chunk's and the data
// chunk's) are 0, as a recorder that never closed its file leaves them.
inline bool makeUnsizedWav(const QString& path, double seconds)
{
    const QString whole = path + QStringLiteral(".whole.wav");
    const bool made = makeUserSound(whole, seconds) && makeWavWithSizes(whole, path, 0);
    QFile::remove(whole);
    return made;
}

// Two MP3s of `seconds` each, joined as `cat a.mp3 b.mp3` joins them: the
// second's tags and encoder header in the middle.
inline bool makeJoinedMp3(const QString& path, double seconds)
{
    const QString first = path + QStringLiteral(".1.mp3");
    const QString second = path + QStringLiteral(".2.mp3");
    const bool made = makeUserSound(first, seconds, {QStringLiteral("-c:a"), QStringLiteral("libmp3lame")})
        && makeUserSound(second, seconds, {QStringLiteral("-c:a"), QStringLiteral("libmp3lame")})
        && makeJoinedFile(first, second, path);
    QFile::remove(first);
    QFile::remove(second);
    return made;
}

// An M4A of `seconds` of AAC with a 64x64 JPEG cover picture, as a music
// shop sells it.
inline bool makeM4aWithCover(const QString& path, double seconds)
{
    const QString cover = path + QStringLiteral(".cover.jpg");
    if (!media_detail::makeCoverPicture(cover))
        return false;
    const bool made = media_detail::ffmpegRun({QStringLiteral("-f"),
                                               QStringLiteral("lavfi"),
                                               QStringLiteral("-i"),
                                               QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2")
                                                   .arg(kUserSoundFileRate)
                                                   .arg(QString::number(seconds)),
                                               QStringLiteral("-i"),
                                               cover,
                                               QStringLiteral("-map"),
                                               QStringLiteral("0:a"),
                                               QStringLiteral("-map"),
                                               QStringLiteral("1:v"),
                                               QStringLiteral("-ac"),
                                               QStringLiteral("2"),
                                               QStringLiteral("-c:a"),
                                               QStringLiteral("aac"),
                                               QStringLiteral("-c:v"),
                                               QStringLiteral("copy"),
                                               QStringLiteral("-disposition:v"),
                                               QStringLiteral("attached_pic"),
                                               QStringLiteral("-f"),
                                               QStringLiteral("ipod"),
                                               path});
    QFile::remove(cover);
    return made;
}

// An Ogg Vorbis of `seconds` with `missing` pages gone from its middle, as
// a download that lost a stretch leaves it: its header still gives the
// whole length, and ffmpeg reads over the gap without a word.
inline bool makeOggVorbisWithPagesMissing(const QString& path, double seconds, int missing)
{
    const QString whole = path + QStringLiteral(".whole.ogg");
    const bool made = makeUserSound(whole, seconds, {QStringLiteral("-c:a"), QStringLiteral("libvorbis")})
        && makeOggWithPagesMissing(whole, path, missing);
    QFile::remove(whole);
    return made;
}

// A WAV of `seconds` whose header counts only its first `share`, the rest
// of the sound following, as an editor that wrote more after the header
// leaves it.
inline bool makeWavBeyondItsHeader(const QString& path, double seconds, double share)
{
    const QString whole = path + QStringLiteral(".whole.wav");
    const bool made = makeUserSound(whole, seconds) && makeWavCountingLess(whole, path, share);
    QFile::remove(whole);
    return made;
}

// The first `share` of a FLAC's bytes, ending part way through a frame (not
// on a frame's sync code), as a copy that broke off leaves it.
inline bool makeFlacCutMidFrame(const QString& path, double seconds, double share)
{
    const QString whole = path + QStringLiteral(".whole.flac");
    if (!makeUserSound(whole, seconds))
        return false;
    const QByteArray bytes = fileBytes(whole);
    QFile::remove(whole);
    qsizetype length = qsizetype(double(bytes.size()) * share);
    // A frame starts with 0xFFF8 (or 0xFFF9); the cut falls a few bytes past one.
    const qsizetype frame = bytes.lastIndexOf(QByteArray::fromHex("FFF8"), length);
    if (frame > 0 && length - frame < 16)
        length = frame + 16;
    return length < bytes.size() && media_detail::writeText(path, bytes.left(length));
}

// A WAV of `seconds` cut at `share` of its bytes, its header still counting
// them all, as a recording copied off a card that was pulled leaves it.
inline bool makeCutWav(const QString& path, double seconds, double share)
{
    const QString whole = path + QStringLiteral(".whole.wav");
    const bool made = makeUserSound(whole, seconds) && makeCutCopy(whole, path, share);
    QFile::remove(whole);
    return made;
}

// A Matroska clip of `seconds` (H.264 and AAC) with noise over `bytes`
// from the middle of its file, inside a cluster.
inline bool makeMkvWithDamagedCluster(const QString& path, double seconds, qsizetype bytes)
{
    const QString whole = path + QStringLiteral(".whole.mkv");
    const bool made = makeUserClip(whole, seconds,
                                   {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                                    QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                                    QStringLiteral("-c:a"), QStringLiteral("aac")})
        && makeNoisyCopyAt(whole, path, 0.5, bytes);
    QFile::remove(whole);
    return made;
}

} // namespace kestrova::test
