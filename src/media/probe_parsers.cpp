/*
 * Cuts single facts such as a codec, a frame size or a rate out of a line of ffmpeg's report by
 * plain text search, and words file sizes. A typical parser finds its marker with find, widens
 * from there to the field between two ", " separators, and trims what surrounds the value. Nothing
 * is kept between calls, so their order is free. A missing marker and a missing closing separator
 * can give different answers: the first may give a sentinel where the second gives an empty text.
 */
#include "media/probe_parsers.h"

#include <algorithm>

namespace kestrova {

namespace {

// The blank belongs to the separator, so a comma with no blank after it does not end a field.
const QString kComma = QStringLiteral(", ");

qsizetype find(const QString& text, const QString& needle, qsizetype from = 0)
{
    return text.indexOf(needle, from, Qt::CaseInsensitive);
}

// The start of the field that holds the marker found at `markerPos`: right
// after the nearest ", " that begins at or before the marker, else 0.
qsizetype fieldStart(const QString& line, qsizetype markerPos)
{
    // In "h264, yuv420p, 25 fps" the marker fps stands at 18, the nearest separator at 13, and the
    // field starts at 15.
    const qsizetype p = line.lastIndexOf(kComma, markerPos);
    return p >= 0 ? p + 2 : 0;
}

// The field from `start` up to the next ", "; empty when none follows.
QString fieldUpToComma(const QString& line, qsizetype start)
{
    const qsizetype end = line.indexOf(kComma, start);
    if (end < 0)
        return {};
    return line.mid(start, end - start);
}

} // namespace

void removeFirstInPlace(QString& text, const QString& piece)
{
    if (piece.isEmpty())
        return;
    const qsizetype p = find(text, piece);
    if (p >= 0)
        text.remove(p, piece.size());
}

QString FormatFileSize(qint64 bytes)
{
    constexpr qint64 KB = 1024;
    constexpr qint64 MB = KB * 1024;
    constexpr qint64 GB = MB * 1024;
    constexpr qint64 TB = GB * 1024;
    QString unit;
    double divisor = 1;
    // The units are tried from the largest down, so the first that fits wins: 1536 is below MB,
    // reaches KB and gives 1536 / 1024 = "1.50 KB".
    if (bytes >= TB) {
        unit = QStringLiteral(" TB");
        divisor = double(TB);
    } else if (bytes >= GB) {
        unit = QStringLiteral(" GB");
        divisor = double(GB);
    } else if (bytes >= MB) {
        unit = QStringLiteral(" MB");
        divisor = double(MB);
    } else if (bytes >= KB) {
        unit = QStringLiteral(" KB");
        divisor = double(KB);
    } else {
        unit = QStringLiteral(" Bytes");
    }
    const double quotient = double(bytes) / divisor;
    if (quotient > 0)
        return QString::number(quotient, 'f', 2) + unit;
    // Zero and negative sizes end here; both have kept the unit Bytes.
    return QStringLiteral("0") + unit;
}

QString GetStreamText(const QString& line)
{
    const qsizetype s = find(line, QStringLiteral("Stream #"));
    if (s < 0)
        return QString::fromLatin1(NoCodecText);
    return line.mid(s).trimmed();
}

QString GetStreamLine(const QString& line)
{
    if (find(line, QStringLiteral("Stream #")) < 0)
        return QString::fromLatin1(NoCodecText);
    return line;
}

QString GetStreamNumber(const QString& line)
{
    const qsizetype s = find(line, QStringLiteral("Stream #"));
    if (s < 0)
        return QString::fromLatin1(NoCodecText);
    const qsizetype start = s + 8;
    // The number itself holds a bare colon, so the end is a colon with a blank: "Stream #0:1(eng):
    // Audio" gives "0:1(eng)".
    const qsizetype end = line.indexOf(QStringLiteral(": "), start);
    if (end < 0)
        return {};
    return line.mid(start, end - start);
}

QString GetDuration(const QString& line)
{
    const qsizetype d = find(line, QStringLiteral("Duration:"));
    if (d < 0)
        return {};
    // Ten characters skip "Duration:" and its blank, and eleven hold a time such as 00:01:23.45. A
    // shorter value such as N/A brings the comma after it along, which is then cut off.
    QString text = line.mid(d + 10, 11);
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma >= 0)
        text = text.left(comma);
    return text;
}

QString GetTotalBitrate(const QString& line)
{
    if (find(line, QStringLiteral("Duration:")) < 0)
        return {};
    const qsizetype b = find(line, QStringLiteral("bitrate"));
    if (b < 0)
        return {};
    // Eight characters skip "bitrate:" but not the blank after it, so the result begins with that
    // blank.
    const qsizetype start = b + 8;
    const qsizetype k = find(line, QStringLiteral("kb/s"));
    if (k < start)
        return line.mid(start); // no rate in kb/s: "N/A"
    return line.mid(start, k + 4 - start);
}

namespace {

QString codecAfter(const QString& line, const QString& marker)
{
    const qsizetype v = find(line, marker);
    if (v < 0)
        return QString::fromLatin1(NoCodecText);
    // One more than the marker's length skips the blank: "Video: h264 (High), yuv420p" gives "h264
    // (High)".
    const qsizetype start = v + marker.size() + 1;
    const qsizetype end = line.indexOf(kComma, start);
    if (end < 0)
        return {};
    return line.mid(start, end - start);
}

} // namespace

QString GetVideoCodec(const QString& line)
{
    return codecAfter(line, QStringLiteral("Video:"));
}

QString GetAudioCodec(const QString& line)
{
    return codecAfter(line, QStringLiteral("Audio:"));
}

QString GetPixelFormat(const QString& line)
{
    const qsizetype comma = line.indexOf(kComma);
    if (comma < 0)
        return {};
    // Steps over the comma only, so the field keeps its leading blank.
    const qsizetype blank = comma + 1;
    const qsizetype next = line.indexOf(kComma, blank);
    const QString upToNext = next < 0 ? line.mid(blank) : line.mid(blank, next - blank);
    QString field = upToNext;
    // A pixel format with a parenthesised list, such as yuv420p(tv, bt709),
    // holds ", " itself: then the field runs through its closing ")".
    if (upToNext.contains(QLatin1Char('('))) {
        const qsizetype close = line.indexOf(QStringLiteral("), "), blank);
        if (close >= 0)
            field = line.mid(blank, close + 1 - blank);
    }
    // An x points to a frame size such as 1920x1080 standing where the pixel format is looked for.
    // Names with xy, such as xyz12le, are formats and pass.
    if (field.contains(QLatin1Char('x'), Qt::CaseInsensitive)
        && !field.contains(QStringLiteral("xy"), Qt::CaseInsensitive))
        return QString::fromLatin1(NoPixelFormatText);
    return field;
}

QString GetResolution(const QString& line)
{
    const qsizetype x = find(line, QStringLiteral("x"));
    // The first x in the line picks the field, so this relies on none standing before the frame
    // size, not even in a hex number. Without an x the first field is taken.
    const qsizetype start = x < 0 ? 0 : fieldStart(line, x);
    QString field = fieldUpToComma(line, start);
    // "1920x1080 [SAR 1:1 DAR 16:9]" ends at the bracket and is trimmed to "1920x1080".
    const qsizetype bracket = field.indexOf(QLatin1Char('['));
    if (bracket >= 0)
        field = field.left(bracket);
    return field.trimmed();
}

QString GetSARDAR(const QString& line)
{
    // The bracket holds the codec's own aspect; a container that states
    // another one gets a field of its own after it (", SAR 1:1 DAR 11:9"),
    // and that one is what ffmpeg decodes with and players show.
    const qsizetype t = find(line, QStringLiteral(", sar"));
    if (t >= 0) {
        // Steps over the separator, so the text begins at SAR just as the bracket form below does.
        const qsizetype start = t + 2;
        const qsizetype end = line.indexOf(QLatin1Char(','), start);
        return end < 0 ? line.mid(start) : line.mid(start, end - start);
    }
    const qsizetype s = find(line, QStringLiteral("[sar"));
    if (s >= 0) {
        const qsizetype end = line.indexOf(QLatin1Char(']'), s);
        return end < 0 ? line.mid(s + 1) : line.mid(s + 1, end - s - 1);
    }
    return {};
}

QString GetVideoBitrate(const QString& line)
{
    const qsizetype k = find(line, QStringLiteral("kb/s"));
    if (k < 0)
        return {};
    QString field = fieldUpToComma(line, fieldStart(line, k));
    removeFirstInPlace(field, QStringLiteral("max."));
    return field.trimmed();
}

QString GetFrameRate(const QString& line)
{
    // The order matters: tbr is looked at only when the line has no fps, and its number is then
    // given out as fps too.
    for (const char* marker : {"fps", "tbr"}) {
        const QString markerText = QLatin1String(marker);
        const qsizetype m = find(line, markerText);
        if (m < 0)
            continue;
        QString field = fieldUpToComma(line, fieldStart(line, m));
        removeFirstInPlace(field, markerText);
        return field.trimmed() + QStringLiteral(" fps");
    }
    return {};
}

QString GetAudioSampleRate(const QString& line)
{
    const qsizetype h = find(line, QStringLiteral("hz"));
    if (h < 0)
        return {};
    const qsizetype start = fieldStart(line, h);
    // The unit is cut off and written anew, so "48000 Hz" and "48000 hz" both give "48000 HZ".
    return (line.mid(start, h - start) + QStringLiteral("HZ")).trimmed();
}

QString GetAudioChannels(const QString& line)
{
    const qsizetype comma = line.indexOf(kComma);
    if (comma < 0)
        return {};
    return line.left(comma).trimmed();
}

QString GetStreamBitrate(const QString& line)
{
    const qsizetype k = find(line, QStringLiteral("kb/s"));
    if (k < 0)
        return {};
    // Runs to the end of the line instead of the next separator, so a rate in the last field is
    // found and a mark such as "(default)" stays.
    return line.mid(fieldStart(line, k)).trimmed();
}

QString GetLanguageTag(const QString& line)
{
    const qsizetype open = line.indexOf(QLatin1Char('('));
    const qsizetype close = line.indexOf(QLatin1Char(')'));
    // A missing ")" is -1 and so below `open`, which lets one test cover it together with a ")"
    // that stands before the first "(".
    if (open < 0 || close < open)
        return QString::fromLatin1(NoLanguageText);
    return line.mid(open, close - open + 1);
}

QString GetStreamIndexText(const QString& text)
{
    const qsizetype s = find(text, QStringLiteral("Stream #"));
    if (s < 0)
        return {};
    const qsizetype start = s + 8;
    const qsizetype end = text.indexOf(QStringLiteral(": "), start);
    QString taken = end < 0 ? QString() : text.mid(start, end - start);
    // Removes pairs only: a single blank stays, and three in a row leave one.
    taken.replace(QStringLiteral("  "), QString());
    return taken;
}

QString TrimChapterLine(const QString& line)
{
    if (find(line, QStringLiteral("Chapter #")) < 0)
        return QString::fromLatin1(NoChaptersText);
    return line.trimmed();
}

QString cutCodecTag(const QString& codec)
{
    QString text = codec;
    const qsizetype bracket = text.indexOf(QStringLiteral("(["));
    // The blank before the group goes too. The floor of 0 is needed because left() with a negative
    // length returns the whole text.
    if (bracket >= 0)
        text = text.left(std::max<qsizetype>(0, bracket - 1));
    const qsizetype tag = text.indexOf(QStringLiteral("/ 0x"), 0, Qt::CaseInsensitive);
    // The cut also takes the group's closing bracket, so one is put back: "(avc1 / 0x31637661)"
    // becomes "(avc1)".
    if (tag >= 0)
        text = text.left(std::max<qsizetype>(0, tag - 1)) + QLatin1Char(')');
    return text;
}

} // namespace kestrova
