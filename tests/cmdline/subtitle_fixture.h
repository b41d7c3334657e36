#pragma once

// Subtitle files and clips made by the tests: text subtitles, a one-picture
// VobSub pair (ffmpeg makes no picture subtitles from text), a source with a
// text and a picture subtitle stream (frames read back as grey bytes:
// support/decoded_length.h).

#include "cmdline_fixture.h"
#include "support/decoded_length.h"

#include <QFile>

namespace kestrova::test {

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// "Hello" from 0 to 1 s.
inline const QByteArray kSrtText = "1\n00:00:00,000 --> 00:00:01,000\nHello\n";

inline const QByteArray kAssText =
    "[Script Info]\nScriptType: v4.00+\nPlayResX: 160\nPlayResY: 120\n\n"
    "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, "
    "Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, "
    "MarginR, MarginV, Encoding\n"
    "Style: Default,Arial,20,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,1,0,2,10,10,10,1\n\n"
    "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
    "Dialogue: 0,0:00:00.00,0:00:01.00,Default,,0,0,0,,Hallo\n";

// The rectangle that the VobSub picture fills, in a 160x120 frame.
struct Rect {
    int left, top, right, bottom; // inclusive
};
inline constexpr Rect kVobSubRect{40, 40, 71, 47};

// Writes <stem>.idx and <stem>.sub: one white 32x8 picture at kVobSubRect,
// shown from 0 to about 1 s.
inline bool writeVobSubPair(const QString& stem)
{
    // Each line: "fill the rest of the line with colour 1" (nibbles 0 0 0 1).
    QByteArray field;
    for (int line = 0; line < 4; ++line)
        field += QByteArray("\x00\x01", 2);
    const QByteArray pixels = field + field; // top field, bottom field
    const int controlAt = 4 + int(pixels.size());
    const int stopAt = controlAt + 24;
    const auto word = [](int v) { return QByteArray(1, char(v >> 8)) + QByteArray(1, char(v & 0xFF)); };
    const Rect r = kVobSubRect;
    QByteArray control = word(0) + word(stopAt);
    control += QByteArray("\x01", 1);         // start display
    control += QByteArray("\x03\x00\x10", 3); // colour 1 is palette entry 1 (white)
    control += QByteArray("\x04\x00\xF0", 3); // colour 1 opaque, colour 0 clear
    control += char(0x05);
    control += char(r.left >> 4);
    control += char(((r.left & 0xF) << 4) | (r.right >> 8));
    control += char(r.right & 0xFF);
    control += char(r.top >> 4);
    control += char(((r.top & 0xF) << 4) | (r.bottom >> 8));
    control += char(r.bottom & 0xFF);
    control += char(0x06) + word(4) + word(4 + int(field.size()));
    control += char(0xFF);
    const QByteArray stop = word(88) + word(stopAt) + QByteArray("\x02\xFF", 2); // stop after 88 x 1024/90000 s
    const QByteArray body = pixels + control + stop;
    const QByteArray spu = word(4 + int(body.size())) + word(controlAt) + body;
    const QByteArray payload = QByteArray("\x20", 1) + spu;
    const QByteArray header = QByteArray::fromHex("818005") + QByteArray::fromHex("2100010001"); // PTS 0
    QByteArray sub = QByteArray::fromHex("000001BA4400040004010189C3F8");
    sub += QByteArray::fromHex("000001BD") + word(int(header.size() + payload.size())) + header + payload;
    sub += QByteArray(2048 - sub.size(), '\0');
    const QByteArray idx = "# VobSub index file, v7 (do not modify this line!)\nsize: 160x120\n"
                           "palette: 000000, ffffff, ff0000, 00ff00, 808080, 808080, 808080, 808080, 808080, 808080, "
                           "808080, 808080, 808080, 808080, 808080, 808080\n\n"
                           "id: en, index: 0\ntimestamp: 00:00:00:000, filepos: 000000000\n";
    return writeBytes(stem + QStringLiteral(".sub"), sub) && writeBytes(stem + QStringLiteral(".idx"), idx);
}

// An MKV source of `seconds` (1 s unless told): still colour bars (FFV1), a
// sine (AAC), a subrip stream (subtitle 0) and, with withPicture, a DVD
// subtitle stream (subtitle 1); both subtitles are shown in its first second.
inline bool makeSubtitledClip(const QString& path, bool withPicture, int seconds = 1)
{
    const QString dir = QFileInfo(path).absolutePath();
    const QString srt = dir + QStringLiteral("/source.srt");
    const QString vob = dir + QStringLiteral("/source");
    if (!writeBytes(srt, kSrtText) || (withPicture && !writeVobSubPair(vob)))
        return false;
    QStringList args{QStringLiteral("-v"),
                     QStringLiteral("error"),
                     QStringLiteral("-y"),
                     QStringLiteral("-f"),
                     QStringLiteral("lavfi"),
                     QStringLiteral("-i"),
                     QStringLiteral("smptebars=size=160x120:rate=25:duration=%1").arg(seconds),
                     QStringLiteral("-f"),
                     QStringLiteral("lavfi"),
                     QStringLiteral("-i"),
                     QStringLiteral("sine=duration=%1:sample_rate=48000").arg(seconds),
                     QStringLiteral("-i"),
                     srt};
    if (withPicture)
        args << QStringLiteral("-i") << vob + QStringLiteral(".idx");
    args << QStringLiteral("-map") << QStringLiteral("0") << QStringLiteral("-map") << QStringLiteral("1")
         << QStringLiteral("-map") << QStringLiteral("2");
    if (withPicture)
        args << QStringLiteral("-map") << QStringLiteral("3");
    args << QStringLiteral("-c:v") << QStringLiteral("ffv1") << QStringLiteral("-c:a") << QStringLiteral("aac")
         << QStringLiteral("-c:s:0") << QStringLiteral("srt");
    if (withPicture)
        args << QStringLiteral("-c:s:1") << QStringLiteral("copy");
    args << path;
    return runTool(ffmpegPath(), args) == 0;
}

// The subtitle stream lines that the probe stores for makeSubtitledClip.
inline QString subtitledClipStreams(bool withPicture)
{
    QString lines = QStringLiteral("Stream #0:2: Subtitle: subrip\r\n");
    if (withPicture)
        lines += QStringLiteral("Stream #0:3: Subtitle: dvd_subtitle\r\n");
    return lines;
}

} // namespace kestrova::test
