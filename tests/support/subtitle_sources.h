#pragma once

// Clips with a subtitle stream of each kind users bring, beside a picture
// and a sound (makeUserClip's): SubRip, ASS and WebVTT in Matroska, mov_text
// in MP4, DVD pictures (a VobSub pair made byte by byte, as ffmpeg makes no
// pictures from text) and Blu-ray pictures (a PGS stream made so) in
// Matroska, DVB pictures in a transport stream. Each holds two events, at
// 0.3 to 0.8 s and 1.1 to 1.6 s.

#include "support/cut_and_multitrack_media.h"
#include "support/user_sources.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cmath>
#include <ostream>
#include <vector>

namespace kestrova::test {

struct SubtitleSourceKind {
    const char* name;  // in the test's name
    const char* file;  // the clip's file name
    const char* codec; // ffmpeg's name of its subtitle codec
    bool picture;      // a subtitle of pictures
};

inline void PrintTo(const SubtitleSourceKind& kind, std::ostream* os)
{
    *os << kind.name;
}

inline const std::vector<SubtitleSourceKind>& subtitleSourceKinds()
{
    static const std::vector<SubtitleSourceKind> kinds{
        {"SubRip", "film with subrip.mkv", "subrip", false},
        {"Ass", "anime with ass.mkv", "ass", false},
        {"MovText", "phone with mov_text.mp4", "mov_text", false},
        {"WebVtt", "download with webvtt.mkv", "webvtt", false},
        {"DvdSubtitle", "dvd rip.mkv", "dvd_subtitle", true},
        {"Pgs", "blu-ray rip.mkv", "hdmv_pgs_subtitle", true},
        {"Dvb", "broadcast with dvb.ts", "dvb_subtitle", true},
    };
    return kinds;
}

namespace subtitle_detail {

inline constexpr double kStarts[] = {0.3, 1.1};
inline constexpr double kEventSeconds = 0.5;

inline QByteArray word(int value)
{
    return QByteArray(1, char((value >> 8) & 0xFF)) + QByteArray(1, char(value & 0xFF));
}

inline QString timeText(double seconds, char fraction)
{
    const auto ms = int(std::lround(seconds * 1000));
    return QStringLiteral("00:00:%1%2%3")
        .arg(ms / 1000, 2, 10, QLatin1Char('0'))
        .arg(QLatin1Char(fraction))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

inline QByteArray srt()
{
    QString text;
    for (int i = 0; i < 2; ++i)
        text += QStringLiteral("%1\n%2 --> %3\nLine %1\n\n")
                    .arg(i + 1)
                    .arg(timeText(kStarts[i], ','), timeText(kStarts[i] + kEventSeconds, ','));
    return text.toUtf8();
}

inline QByteArray vtt()
{
    QString text = QStringLiteral("WEBVTT\n\n");
    for (int i = 0; i < 2; ++i)
        text += QStringLiteral("%1 --> %2\nLine %3\n\n")
                    .arg(timeText(kStarts[i], '.'), timeText(kStarts[i] + kEventSeconds, '.'))
                    .arg(i + 1);
    return text.toUtf8();
}

inline bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// <stem>.idx and <stem>.sub: a white 32x8 picture at 40,40 of a 160x120
// frame at each event.
inline bool writeVobSub(const QString& stem)
{
    QByteArray field;
    for (int line = 0; line < 4; ++line)
        field += QByteArray("\x00\x01", 2);
    const QByteArray pixels = field + field;
    const int controlAt = 4 + int(pixels.size());
    const int stopAt = controlAt + 24;
    QByteArray control = word(0) + word(stopAt) + QByteArray("\x01", 1) + QByteArray("\x03\x00\x10", 3)
        + QByteArray("\x04\x00\xF0", 3) + QByteArray::fromHex("0502804702802F");
    control += char(0x06) + word(4) + word(4 + int(field.size())) + char(0xFF);
    const QByteArray stop = word(int(kEventSeconds * 90000 / 1024)) + word(stopAt) + QByteArray("\x02\xFF", 2);
    const QByteArray body = pixels + control + stop;
    const QByteArray payload = QByteArray("\x20", 1) + word(4 + int(body.size())) + word(controlAt) + body;
    QByteArray sub;
    QString idx = QStringLiteral("# VobSub index file, v7 (do not modify this line!)\nsize: 160x120\npalette: "
                                 "000000, ffffff, ff0000, 00ff00, 808080, 808080, 808080, 808080, 808080, 808080, "
                                 "808080, 808080, 808080, 808080, 808080, 808080\n\nid: en, index: 0\n");
    for (const double start : kStarts) {
        const auto pts = qint64(start * 90000);
        QByteArray header = QByteArray::fromHex("818005");
        header += char(0x21 | ((pts >> 29) & 0x0E));
        header += char((pts >> 22) & 0xFF);
        header += char(((pts >> 14) & 0xFE) | 1);
        header += char((pts >> 7) & 0xFF);
        header += char(((pts << 1) & 0xFE) | 1);
        QByteArray pack = QByteArray::fromHex("000001BA4400040004010189C3F8") + QByteArray::fromHex("000001BD")
            + word(int(header.size() + payload.size())) + header + payload;
        pack += QByteArray(2048 - pack.size(), '\0');
        const auto ms = int(std::lround(start * 1000));
        idx += QStringLiteral("timestamp: 00:00:%1:%2, filepos: %3\n")
                   .arg(ms / 1000, 2, 10, QLatin1Char('0'))
                   .arg(ms % 1000, 3, 10, QLatin1Char('0'))
                   .arg(sub.size(), 9, 16, QLatin1Char('0'));
        sub += pack;
    }
    return write(stem + QStringLiteral(".sub"), sub) && write(stem + QStringLiteral(".idx"), idx.toUtf8());
}

inline QByteArray pgsSegment(int type, const QByteArray& data, qint64 pts)
{
    QByteArray segment("PG");
    for (const int shift : {24, 16, 8, 0})
        segment += char((pts >> shift) & 0xFF);
    segment += QByteArray(4, '\0');
    segment += char(type);
    return segment + word(int(data.size())) + data;
}

// A Blu-ray subtitle stream: at each event a display set of one 32x8
// picture at 40,40, and the display set that clears it.
inline QByteArray pgs()
{
    QByteArray out;
    int composition = 0;
    const QByteArray window = QByteArray(1, 1) + QByteArray(1, 0) + word(40) + word(40) + word(32) + word(8);
    for (const double start : kStarts) {
        const auto shown = qint64(start * 90000);
        const auto cleared = qint64((start + kEventSeconds) * 90000);
        const QByteArray pcs = word(160) + word(120) + QByteArray(1, 0x10) + word(composition++)
            + QByteArray::fromHex("80000001") + word(0) + QByteArray(2, '\0') + word(40) + word(40);
        QByteArray rle;
        for (int line = 0; line < 8; ++line)
            rle += QByteArray::fromHex("00A0010000");
        const int length = int(rle.size()) + 4;
        const QByteArray ods = word(0) + QByteArray(1, 0) + QByteArray(1, char(0xC0))
            + QByteArray(1, char((length >> 16) & 0xFF)) + word(length & 0xFFFF) + word(32) + word(8) + rle;
        out += pgsSegment(0x16, pcs, shown) + pgsSegment(0x17, window, shown)
            + pgsSegment(0x14, QByteArray::fromHex("000001EB8080FF"), shown) + pgsSegment(0x15, ods, shown)
            + pgsSegment(0x80, {}, shown);
        const QByteArray clear =
            word(160) + word(120) + QByteArray(1, 0x10) + word(composition++) + QByteArray::fromHex("00000000");
        out += pgsSegment(0x16, clear, cleared) + pgsSegment(0x17, window, cleared) + pgsSegment(0x80, {}, cleared);
    }
    return out;
}

} // namespace subtitle_detail

// A clip of `seconds` with a subtitle stream of `kind` beside its picture
// and sound, in the file `path` names.
inline bool makeSubtitledUserClip(const QString& path, const SubtitleSourceKind& kind, double seconds = 2.0)
{
    namespace d = subtitle_detail;
    const QString stem = path + QStringLiteral(".subtitles");
    QString input;
    QString encoder = QStringLiteral("copy");
    const QString codec = QLatin1String(kind.codec);
    if (codec == QLatin1String("webvtt")) {
        input = stem + QStringLiteral(".vtt");
        encoder = QStringLiteral("webvtt");
        if (!d::write(input, d::vtt()))
            return false;
    } else if (!kind.picture) {
        input = stem + QStringLiteral(".srt");
        encoder = codec == QLatin1String("subrip") ? QStringLiteral("srt") : codec;
        if (!d::write(input, d::srt()))
            return false;
    } else if (codec == QLatin1String("hdmv_pgs_subtitle")) {
        input = stem + QStringLiteral(".sup");
        if (!d::write(input, d::pgs()))
            return false;
    } else {
        input = stem + QStringLiteral(".idx");
        if (codec == QLatin1String("dvb_subtitle"))
            encoder = QStringLiteral("dvbsub");
        if (!d::writeVobSub(stem))
            return false;
    }
    const QString length = QString::number(seconds);
    const bool ts = path.endsWith(QLatin1String(".ts"));
    return media_detail::ffmpegRun(
        {QStringLiteral("-f"),
         QStringLiteral("lavfi"),
         QStringLiteral("-i"),
         QStringLiteral("testsrc=size=160x120:rate=%1:duration=%2").arg(kUserClipRate).arg(length),
         QStringLiteral("-f"),
         QStringLiteral("lavfi"),
         QStringLiteral("-i"),
         QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2").arg(kUserClipSampleRate).arg(length),
         QStringLiteral("-i"),
         input,
         QStringLiteral("-map"),
         QStringLiteral("0:v"),
         QStringLiteral("-map"),
         QStringLiteral("1:a"),
         QStringLiteral("-map"),
         QStringLiteral("2:s"),
         QStringLiteral("-ac"),
         QStringLiteral("2"),
         QStringLiteral("-g"),
         QString::number(kUserClipRate),
         QStringLiteral("-c:v"),
         QStringLiteral("libx264"),
         QStringLiteral("-preset"),
         QStringLiteral("ultrafast"),
         QStringLiteral("-pix_fmt"),
         QStringLiteral("yuv420p"),
         QStringLiteral("-c:a"),
         ts ? QStringLiteral("ac3") : QStringLiteral("aac"),
         QStringLiteral("-c:s"),
         encoder,
         path});
}

} // namespace kestrova::test
