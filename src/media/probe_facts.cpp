/*
 * Turns ffmpeg's text report on a source into a ProbeFacts in one pass over its lines.
 * ReadProbeFacts() lets ConsoleLineKinds sort each line, skips what is neither report nor metadata
 * of the input, and sends stream lines by kind to takeVideoFacts(), takeAudioFacts() or one of the
 * lists. Between lines it remembers whether the Duration line was taken, and how deep the first
 * video stream's line stands, which tells whether a later line belongs to that stream.
 * Placeholders for an empty chapter or language list are put in after the last line.
 */
#include "media/probe_facts.h"

#include "batch/text_compare.h"
#include "ffmpeg/console_lines.h"
#include "media/probe_parsers.h"
#include "platform/line_reader.h"

#include <QRegularExpression>

#include <cmath>

namespace kestrova {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

bool startsWith(const QString& trimmed, const char* marker)
{
    return trimmed.startsWith(QLatin1String(marker), Qt::CaseInsensitive);
}

// The metadata key of a line: the trimmed text before its first colon.
QString keyOf(const QString& trimmed)
{
    const qsizetype colon = trimmed.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : trimmed.left(colon).trimmed();
}

// Cuts at the first colon only, so a value such as 12:30:05 keeps its own colons.
QString afterFirstColon(const QString& line)
{
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : line.mid(colon + 1);
}

enum class StreamKind { Other, Video, Audio, Subtitle, Data, Attachment };

// The kind named after the stream number: "Stream #0:1(eng): Audio: ...".
StreamKind streamKindOf(const QString& trimmed)
{
    // The search starts behind the eight characters of "Stream #" and wants a colon with a blank,
    // so the colon in "0:1" is passed over. "Stream #0:1(eng): Audio: aac" leaves "Audio: aac",
    // and the kind is "Audio".
    const qsizetype numberEnd = trimmed.indexOf(QStringLiteral(": "), 8);
    if (numberEnd < 0)
        return StreamKind::Other;
    const QString rest = trimmed.mid(numberEnd + 2);
    const qsizetype colon = rest.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return StreamKind::Other;
    const QString kind = rest.left(colon);
    if (sameText(kind, QStringLiteral("Video")))
        return StreamKind::Video;
    if (sameText(kind, QStringLiteral("Audio")))
        return StreamKind::Audio;
    if (sameText(kind, QStringLiteral("Subtitle")))
        return StreamKind::Subtitle;
    if (sameText(kind, QStringLiteral("Data")))
        return StreamKind::Data;
    if (sameText(kind, QStringLiteral("Attachment")))
        return StreamKind::Attachment;
    return StreamKind::Other;
}

// "displaymatrix: rotation of -90.00 degrees" as a clockwise angle (" 90");
// empty for no rotation.
QString rotateFromDisplayMatrix(const QString& value)
{
    static const QRegularExpression angle(QStringLiteral("rotation of (-?[0-9]+(?:\\.[0-9]+)?) degrees"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = angle.match(value);
    if (!m.hasMatch())
        return {};
    // ffmpeg's angle counts counterclockwise, hence the minus sign: -90.00 gives 90, while 90.00
    // gives -90, which the next step lifts to 270.
    double clockwise = std::fmod(-m.captured(1).toDouble(), 360.0);
    if (clockwise < 0)
        clockwise += 360.0;
    clockwise = std::round(clockwise * 100.0) / 100.0;
    // A turn this close to 0 or 360 counts as none; 359.999, for one, was just rounded to 360.
    if (clockwise < 0.005 || clockwise > 359.995)
        return {};
    return QLatin1Char(' ') + QString::number(clockwise, 'g', 6);
}

// Each text found is removed from this copy of the line before the next getter looks, so that it
// cannot be taken for a later fact; the order of the steps therefore matters.
void takeVideoFacts(ProbeFacts& f, QString line)
{
    f.videoLine = line;
    f.videoStreamNumber = GetStreamNumber(line);
    removeFirstInPlace(line, f.videoStreamNumber);
    f.videoCodec = GetVideoCodec(line);
    // The codec is removed as it was read from the line and only then cut, since the shortened
    // text might leave a rest behind.
    removeFirstInPlace(line, f.videoCodec);
    f.videoCodec = cutCodecTag(f.videoCodec);
    f.pixelFormat = GetPixelFormat(line);
    removeFirstInPlace(line, f.pixelFormat);
    f.resolution = GetResolution(line);
    removeFirstInPlace(line, f.resolution);
    f.sarDar = GetSARDAR(line);
    removeFirstInPlace(line, f.sarDar);
    f.videoBitrate = GetVideoBitrate(line);
    removeFirstInPlace(line, f.videoBitrate);
    f.frameRate = GetFrameRate(line);
    f.videoFound = true;
}

// Runs for each audio stream. The list gains an entry every time, while codec, rate, channels and
// bitrate are read only as long as they are empty, so a later stream may supply what an earlier
// one lacked.
void takeAudioFacts(ProbeFacts& f, QString line)
{
    f.audioStreamList += GetStreamText(line) + kCrLf;
    if (f.audioCodec.isEmpty())
        f.audioCodec = GetAudioCodec(line);
    removeFirstInPlace(line, f.audioCodec);
    f.audioCodec = cutCodecTag(f.audioCodec);
    const qsizetype audio = line.indexOf(QStringLiteral("audio:"), 0, Qt::CaseInsensitive);
    line = audio < 0 ? QString() : line.mid(audio + 7);
    if (f.sampleRate.isEmpty())
        f.sampleRate = GetAudioSampleRate(line);
    removeFirstInPlace(line, f.sampleRate);
    removeFirstInPlace(line, QStringLiteral(","));
    removeFirstInPlace(line, QStringLiteral(","));
    if (f.audioChannels.isEmpty())
        f.audioChannels = GetAudioChannels(line);
    removeFirstInPlace(line, f.audioChannels);
    if (f.audioBitrate.isEmpty())
        f.audioBitrate = GetStreamBitrate(line);
    f.audioFound = true;
}

} // namespace

ProbeFacts ReadProbeFacts(const QString& probeText, qint64 fileLength)
{
    ProbeFacts f;
    f.fileSize = FormatFileSize(fileLength);
    ffmpeg::ConsoleLineKinds kinds;
    bool durationTaken = false;
    int firstVideoIndent = -1; // the first video stream's indentation while its block lasts

    for (const QString& line : platform::splitLines(probeText)) {
        const ffmpeg::ConsoleLine kind = kinds.next(line);
        const bool reportLine = kind.input && kind.kind == ffmpeg::ConsoleLineKind::Report;
        const bool metadataLine = kind.input && kind.kind == ffmpeg::ConsoleLineKind::Metadata;
        // Closes the first video stream's block before the line is used. With that stream at
        // indentation 2, a report line at 6 keeps the block open, and the next stream's line at 2
        // closes it; a metadata line never does.
        if (firstVideoIndent >= 0 && !metadataLine && (!reportLine || kind.indent <= firstVideoIndent))
            firstVideoIndent = -1;
        if (!reportLine && !metadataLine)
            continue;
        const QString trimmed = line.trimmed();
        const QString key = keyOf(trimmed);

        if (metadataLine) {
            if (f.creationTime.isEmpty() && sameText(key, QStringLiteral("creation_time")))
                f.creationTime = afterFirstColon(trimmed).trimmed();
            // The first video stream's own block: its tags stand deeper
            // than its report line.
            if (firstVideoIndent >= 0 && kind.indent > firstVideoIndent && sameText(key, QStringLiteral("alpha_mode")))
                f.alphaPlane = afterFirstColon(trimmed).trimmed() == QLatin1String("1");
            continue;
        }

        // The input's own Duration line stands at the report's first level.
        if (!durationTaken && kind.indent == 2 && startsWith(trimmed, "Duration:")) {
            f.duration = GetDuration(line);
            f.totalBitrate = GetTotalBitrate(line);
            f.durationLine = trimmed;
            durationTaken = true;
            continue;
        }

        if (startsWith(trimmed, "Stream #")) {
            switch (streamKindOf(trimmed)) {
            case StreamKind::Video:
                if (!f.videoFound) {
                    takeVideoFacts(f, line);
                    firstVideoIndent = kind.indent;
                } else {
                    f.otherStreamList += line.trimmed() + kCrLf;
                }
                break;
            case StreamKind::Audio:
                takeAudioFacts(f, line);
                break;
            case StreamKind::Subtitle:
                f.subtitleStreamList += line + kCrLf;
                // A blank goes between tags, not before the first: "eng" and "fre" become "eng
                // fre".
                if (!f.subtitleLanguages.isEmpty())
                    f.subtitleLanguages += QLatin1Char(' ');
                f.subtitleLanguages += GetLanguageTag(line);
                break;
            case StreamKind::Data:
                f.dataStreamList += ParseStreamNumber(line) + kCrLf;
                if (line.contains(QLatin1String("(tmcd /"), Qt::CaseInsensitive))
                    ++f.timecodeTracks;
                break;
            case StreamKind::Attachment:
                f.otherStreamList += line.trimmed() + kCrLf;
                break;
            case StreamKind::Other:
                break;
            }
            continue;
        }

        if (startsWith(trimmed, "Chapter #"))
            f.chapterList += TrimChapterLine(line) + kCrLf;

        if (firstVideoIndent >= 0 && sameText(key, QStringLiteral("displaymatrix"))) {
            const QString rotate = rotateFromDisplayMatrix(afterFirstColon(trimmed));
            // A matrix without a turn leaves the angle found before as it is.
            if (!rotate.isEmpty())
                f.rotate = rotate;
        }
    }

    if (f.chapterList.isEmpty())
        f.chapterList = QString::fromLatin1(NoChaptersText);
    // Set only now: put in before the loop, it would be taken for a language and give "N/A eng".
    if (f.subtitleLanguages.isEmpty())
        f.subtitleLanguages = QStringLiteral("N/A");
    return f;
}

QString notAMediaFileMessage(const QString& fileName)
{
    // The name stands apart, quoted: among several files added at once it
    // tells which one was refused.
    return QStringLiteral("FFmpeg could not read the file \"") + fileName + QStringLiteral("\".")
        + QStringLiteral("\r\n\r\nThis is not a media file or the file may be damaged.");
}

} // namespace kestrova
