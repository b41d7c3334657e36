/*
 * Builds the ffmpeg argument lists that pull subtitles out of a source, and judges afterwards
 * whether a run worked. A format row picks both the codec options and the file extension, so the
 * two switches must stay in step. Stream and caption runs differ in their input and map, then
 * share the same tail of options. An empty list means there is nothing to run, and callers must
 * check for it.
 */
#include "tools/subtitle_extraction.h"

#include "batch/time_helpers.h"
#include "engine/markers.h"
#include "ffmpeg/ffmpeg_args.h"

#include <QFileInfo>

#include <cmath>

namespace kestrova {

namespace {

// The encoder options of each format row.
QStringList codecArguments(int formatRow)
{
    switch (formatRow) {
    case 0:
        return {QStringLiteral("-c:s"), QStringLiteral("ass")};
    case 1:
        return {QStringLiteral("-c:s"), QStringLiteral("srt")};
    case 2:
        return {QStringLiteral("-c:s"), QStringLiteral("text")};
    case 3:
        // The container is named because ffmpeg would otherwise choose one from the output's
        // extension.
        return {QStringLiteral("-c:s"), QStringLiteral("dvd_subtitle"), QStringLiteral("-f"), QStringLiteral("vob")};
    default:
        return {};
    }
}

QStringList outputArguments(const QStringList& map, int formatRow, const QString& output)
{
    QStringList args = map;
    // Without "-y" ffmpeg would ask before overwriting an existing output.
    args << QStringLiteral("-vn") << QStringLiteral("-an") << codecArguments(formatRow) << QStringLiteral("-y")
         << output;
    return args;
}

} // namespace

QString extractFormatExtension(int formatRow)
{
    switch (formatRow) {
    case 0:
        return QStringLiteral("ass");
    case 1:
    case 2:
        return QStringLiteral("srt");
    case 3:
        return QStringLiteral("sub");
    default:
        return {};
    }
}

qint64 extractStreamNumber(const QString& streamRow)
{
    // In "Stream #0:2(eng)" the match is at 8, so "2(" is read from 10 and gives 2.
    const qsizetype at = streamRow.indexOf(QLatin1String("0:"));
    // Without "0:" the characters read are the second and third.
    const qsizetype from = at < 0 ? 1 : at + 2;
    return clampedInteger(leadingNumber(streamRow.mid(from, 2)));
}

QStringList streamExtractionArguments(const QString& source, const QString& streamRow, int formatRow,
                                      const QString& output)
{
    if (codecArguments(formatRow).isEmpty())
        return {};
    const QStringList map = ffmpeg::inputArguments(source)
        + QStringList{QStringLiteral("-map"), QStringLiteral("0:") + QString::number(extractStreamNumber(streamRow))};
    return outputArguments(map, formatRow, output);
}

QStringList captionExtractionArguments(const QString& source, int formatRow, const QString& output)
{
    // Row 3 writes pictures, which text captions cannot become.
    if (formatRow < 0 || formatRow > 2)
        return {};
    const QString graph =
        QStringLiteral("movie=filename=") + engine::escapeFilterValue(source) + QStringLiteral("[out+subcc]");
    // The movie source gives the video as stream 0 and the captions as stream 1, hence "0:1".
    const QStringList map{QStringLiteral("-f"),   QStringLiteral("lavfi"), QStringLiteral("-i"), graph,
                          QStringLiteral("-map"), QStringLiteral("0:1")};
    return outputArguments(map, formatRow, output);
}

bool extractionSucceeded(int exitCode, bool crashed, const QString& output)
{
    // Exit code 0 alone does not prove that a subtitle was written, so the file is looked at too.
    return !crashed && exitCode == 0 && QFileInfo(output).isFile() && QFileInfo(output).size() >= 2;
}

QString streamExtractionFailedText()
{
    return QStringLiteral("Error extracting subtitles.\r\n\r\nExtracting the embedded subtitle format (probably image "
                          "subtitles) is not supported by the current FFmpeg file.");
}

QString captionExtractionFailedText()
{
    return QStringLiteral("Error extracting Closed Capsion.");
}

} // namespace kestrova
