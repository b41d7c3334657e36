#pragma once

// Two sources users bring whose times lie outside a plain recording's: a
// security camera's MP4 whose clock steps back a second where two of its
// recordings were joined, and a Blu-ray film's Matroska with a PGS
// subtitle (ffmpeg encodes no PGS, so the subtitle's display sets are
// written here byte by byte, as a .sup file holds them). Each maker
// returns true when the file was written.

#include "support/test_support.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace kestrova::test {

// The camera's MP4: 20 s at 1 fps, then 10 s at 30 fps whose clock starts
// a second before the first recording's end (at 19 s), 320 pictures of
// 160x120 H.264 that all decode; the file states 29 s.
inline constexpr int kSteppingClockPictures = 320;
inline constexpr double kSteppingClockSeconds = 29.0;

inline bool makeSteppingClockMp4(const QString& path)
{
    const QString ffmpeg = findTool(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        return false;
    const QString plain = path + QStringLiteral(".plain.mp4");
    const QStringList make{QStringLiteral("-v"),
                           QStringLiteral("error"),
                           QStringLiteral("-y"),
                           QStringLiteral("-f"),
                           QStringLiteral("lavfi"),
                           QStringLiteral("-i"),
                           QStringLiteral("testsrc=size=160x120:rate=30"),
                           QStringLiteral("-frames:v"),
                           QString::number(kSteppingClockPictures),
                           QStringLiteral("-c:v"),
                           QStringLiteral("libx264"),
                           QStringLiteral("-preset"),
                           QStringLiteral("ultrafast"),
                           QStringLiteral("-bf"),
                           QStringLiteral("0"),
                           QStringLiteral("-pix_fmt"),
                           QStringLiteral("yuv420p"),
                           QStringLiteral("-video_track_timescale"),
                           QStringLiteral("30000"),
                           plain};
    // The pictures' times as the camera stamps them; each picture decoded
    // half a second (then a second) ahead of its time, in order.
    const QStringList stamp{QStringLiteral("-v"),
                            QStringLiteral("error"),
                            QStringLiteral("-y"),
                            QStringLiteral("-i"),
                            plain,
                            QStringLiteral("-c"),
                            QStringLiteral("copy"),
                            QStringLiteral("-bsf:v"),
                            QStringLiteral("setts=pts='if(lt(N,20),N,19+(N-20)/30)/TB'"
                                           ":dts='if(lt(N,20),N-1.5,18+(N-20)/30)/TB'"),
                            QStringLiteral("-video_track_timescale"),
                            QStringLiteral("30000"),
                            path};
    const bool made = runTool(ffmpeg, make) == 0 && runTool(ffmpeg, stamp) == 0;
    QFile::remove(plain);
    return made && QFileInfo(path).size() > 0;
}

namespace pgs_detail {

inline QByteArray bigEndian(quint32 value, int bytes)
{
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i)
        out += char((value >> (8 * i)) & 0xFF);
    return out;
}

// One segment of a display set: "PG", its time in 90 kHz ticks, its kind.
inline QByteArray segment(quint32 pts, int kind, const QByteArray& data)
{
    return QByteArray("PG") + bigEndian(pts, 4) + bigEndian(0, 4) + char(kind) + bigEndian(quint32(data.size()), 2)
        + data;
}

} // namespace pgs_detail

// A PGS subtitle (.sup) for `width`x`height` pictures: one white box of
// 32x8 at (40, 40), shown from `from` to `to` seconds, then cleared, as a
// Blu-ray's subtitle stream holds it (a presentation, a window, a palette
// and an object, each set ended; a clearing set of no object).
inline QByteArray pgsSubtitle(int width, int height, double from, double to)
{
    using namespace pgs_detail;
    const auto ticks = [](double seconds) { return quint32(seconds * 90000); };
    const auto composition = [&](int number, int state, bool withObject) {
        QByteArray d = bigEndian(quint32(width), 2) + bigEndian(quint32(height), 2) + char(0x10)
            + bigEndian(quint32(number), 2) + char(state) + char(0) + char(0) + char(withObject ? 1 : 0);
        if (withObject)
            d += bigEndian(0, 2) + char(0) + char(0) + bigEndian(40, 2) + bigEndian(40, 2);
        return d;
    };
    const QByteArray window =
        QByteArray(1, char(1)) + char(0) + bigEndian(40, 2) + bigEndian(40, 2) + bigEndian(32, 2) + bigEndian(8, 2);
    // Palette entry 1: white (Y 235, Cr 128, Cb 128), opaque.
    const QByteArray palette = QByteArray::fromHex("0000") + QByteArray::fromHex("01eb8080ff");
    // Each line: a run of 32 pixels of colour 1, then the line's end.
    QByteArray lines;
    for (int line = 0; line < 8; ++line)
        lines += QByteArray::fromHex("00a001") + QByteArray::fromHex("0000");
    const QByteArray object = bigEndian(0, 2) + char(0) + char(0xC0) + bigEndian(quint32(lines.size() + 4), 3)
        + bigEndian(32, 2) + bigEndian(8, 2) + lines;
    const quint32 on = ticks(from);
    const quint32 off = ticks(to);
    return segment(on, 0x16, composition(0, 0x80, true)) + segment(on, 0x17, window) + segment(on, 0x14, palette)
        + segment(on, 0x15, object) + segment(on, 0x80, {}) + segment(off, 0x16, composition(1, 0x00, false))
        + segment(off, 0x17, window) + segment(off, 0x80, {});
}

// A Blu-ray film's Matroska of `seconds`: 160x120 H.264 at 25 fps, a
// stereo AAC tone, and the PGS subtitle above shown from 1 s to 2 s.
inline bool makePgsSubtitledMkv(const QString& path, int seconds)
{
    const QString ffmpeg = findTool(QStringLiteral("ffmpeg"));
    const QString sup = path + QStringLiteral(".sup");
    QFile file(sup);
    const QByteArray bytes = pgsSubtitle(160, 120, 1.0, 2.0);
    if (ffmpeg.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    const QStringList args{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                           QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("testsrc=size=160x120:rate=25:duration=%1").arg(seconds),
                           QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds),
                           // ffmpeg starts each input at its first time: the
                           // subtitle's first second put back.
                           QStringLiteral("-itsoffset"), QStringLiteral("1"), QStringLiteral("-i"), sup,
                           QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-map"), QStringLiteral("1:a"),
                           QStringLiteral("-map"), QStringLiteral("2:s"), QStringLiteral("-ac"), QStringLiteral("2"),
                           QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                           QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                           QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-c:s"),
                           QStringLiteral("copy"), path};
    const bool made = runTool(ffmpeg, args) == 0;
    QFile::remove(sup);
    return made && QFileInfo(path).size() > 0;
}

} // namespace kestrova::test
