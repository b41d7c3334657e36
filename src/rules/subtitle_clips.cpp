// Subtitle streams made byte by byte, for the clips the stream table is
// measured on: SubRip and WebVTT text, a VobSub pair and a Blu-ray stream of
// pictures, each with one event at each start.

#include "rules/subtitle_clips.h"

#include <QFile>

#include <cmath>

namespace kestrova {

namespace {

QString textTime(double seconds, QChar fraction)
{
    const auto ms = int(std::lround(seconds * 1000));
    return QStringLiteral("00:00:%1%2%3")
        .arg(ms / 1000, 2, 10, QLatin1Char('0'))
        .arg(fraction)
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

QByteArray word(int value)
{
    return QByteArray(1, char((value >> 8) & 0xFF)) + QByteArray(1, char(value & 0xFF));
}

QByteArray pgsSegment(int type, const QByteArray& data, qint64 pts)
{
    QByteArray segment("PG");
    for (const int shift : {24, 16, 8, 0})
        segment += char((pts >> shift) & 0xFF);
    segment += QByteArray(4, '\0'); // decoding time
    segment += char(type);
    segment += word(int(data.size()));
    return segment + data;
}

} // namespace

QByteArray subRipText(const SubtitleEvents& events)
{
    QString text;
    for (size_t i = 0; i < events.starts.size(); ++i)
        text += QStringLiteral("%1\n%2 --> %3\nLine %1\n\n")
                    .arg(i + 1)
                    .arg(textTime(events.starts[i], QLatin1Char(',')),
                         textTime(events.starts[i] + events.seconds, QLatin1Char(',')));
    return text.toUtf8();
}

QByteArray webVttText(const SubtitleEvents& events)
{
    QString text = QStringLiteral("WEBVTT\n\n");
    for (size_t i = 0; i < events.starts.size(); ++i)
        text += QStringLiteral("%1 --> %2\nLine %3\n\n")
                    .arg(textTime(events.starts[i], QLatin1Char('.')),
                         textTime(events.starts[i] + events.seconds, QLatin1Char('.')))
                    .arg(i + 1);
    return text.toUtf8();
}

// A VobSub pair: a white 32x8 picture at 40,40 of a 160x120 frame at each
// event's start, shown for half a second.
bool writeVobSub(const QString& stem, const SubtitleEvents& events)
{
    QByteArray field;
    for (int line = 0; line < 4; ++line)
        field += QByteArray("\x00\x01", 2); // the line in colour 1
    const QByteArray pixels = field + field;
    const int controlAt = 4 + int(pixels.size());
    const int stopAt = controlAt + 24;
    QByteArray control = word(0) + word(stopAt);
    control += QByteArray("\x01", 1);         // start display
    control += QByteArray("\x03\x00\x10", 3); // colour 1 is palette entry 1 (white)
    control += QByteArray("\x04\x00\xF0", 3); // colour 1 opaque, colour 0 clear
    control += QByteArray::fromHex("05028047028"
                                   "02F"); // the box 40..71 x 40..47
    control += char(0x06) + word(4) + word(4 + int(field.size()));
    control += char(0xFF);
    const int stopDelay = int(events.seconds * 90000 / 1024);
    const QByteArray stop = word(stopDelay) + word(stopAt) + QByteArray("\x02\xFF", 2);
    const QByteArray body = pixels + control + stop;
    const QByteArray spu = word(4 + int(body.size())) + word(controlAt) + body;
    const QByteArray payload = QByteArray("\x20", 1) + spu;
    QByteArray sub;
    QString idx = QStringLiteral("# VobSub index file, v7 (do not modify this line!)\nsize: 160x120\n"
                                 "palette: 000000, ffffff, ff0000, 00ff00, 808080, 808080, 808080, 808080, 808080, "
                                 "808080, 808080, 808080, 808080, 808080, 808080, 808080\n\nid: en, index: 0\n");
    for (const double start : events.starts) {
        const auto pts = qint64(start * 90000);
        QByteArray header = QByteArray::fromHex("818005");
        header += char(0x21 | ((pts >> 29) & 0x0E));
        header += char((pts >> 22) & 0xFF);
        header += char(((pts >> 14) & 0xFE) | 1);
        header += char((pts >> 7) & 0xFF);
        header += char(((pts << 1) & 0xFE) | 1);
        QByteArray pack = QByteArray::fromHex("000001BA4400040004010189C3F8");
        pack += QByteArray::fromHex("000001BD") + word(int(header.size() + payload.size())) + header + payload;
        pack += QByteArray(2048 - pack.size(), '\0');
        const auto ms = int(std::lround(start * 1000));
        idx += QStringLiteral("timestamp: 00:00:%1:%2, filepos: %3\n")
                   .arg(ms / 1000, 2, 10, QLatin1Char('0'))
                   .arg(ms % 1000, 3, 10, QLatin1Char('0'))
                   .arg(sub.size(), 9, 16, QLatin1Char('0'));
        sub += pack;
    }
    QFile subFile(stem + QStringLiteral(".sub"));
    QFile idxFile(stem + QStringLiteral(".idx"));
    return subFile.open(QIODevice::WriteOnly) && subFile.write(sub) == sub.size() && idxFile.open(QIODevice::WriteOnly)
        && idxFile.write(idx.toUtf8()) > 0;
}

// A Blu-ray subtitle stream (.sup): at each event a display set with one
// 32x8 picture at 40,40 of a 160x120 frame, and half a second later the
// display set that clears it.
QByteArray pgsStream(const SubtitleEvents& events)
{
    QByteArray out;
    int composition = 0;
    const QByteArray window = QByteArray(1, 1) + QByteArray(1, 0) + word(40) + word(40) + word(32) + word(8);
    for (const double start : events.starts) {
        const auto shown = qint64(start * 90000);
        const auto cleared = qint64((start + events.seconds) * 90000);
        QByteArray pcs = word(160) + word(120) + QByteArray(1, 0x10) + word(composition++);
        pcs += QByteArray::fromHex("80000001"); // epoch start, palette 0, one object
        pcs += word(0) + QByteArray(2, '\0') + word(40) + word(40);
        QByteArray rle;
        for (int line = 0; line < 8; ++line)
            rle += QByteArray::fromHex("00A0010000"); // 32 pixels of colour 1, end of line
        QByteArray ods = word(0) + QByteArray(1, 0) + QByteArray(1, char(0xC0));
        const int length = int(rle.size()) + 4;
        ods += char((length >> 16) & 0xFF);
        ods += word(length & 0xFFFF);
        ods += word(32) + word(8) + rle;
        out += pgsSegment(0x16, pcs, shown) + pgsSegment(0x17, window, shown)
            + pgsSegment(0x14, QByteArray::fromHex("000001EB8080FF"), shown) + pgsSegment(0x15, ods, shown)
            + pgsSegment(0x80, {}, shown);
        QByteArray clear = word(160) + word(120) + QByteArray(1, 0x10) + word(composition++);
        clear += QByteArray::fromHex("00000000"); // normal, palette 0, no object
        out += pgsSegment(0x16, clear, cleared) + pgsSegment(0x17, window, cleared) + pgsSegment(0x80, {}, cleared);
    }
    return out;
}

} // namespace kestrova
