#include "cmdline/trimming_options.h"

#include "batch/time_helpers.h"
#include "cmdline/common/cmdline_shared.h"
#include "cmdline/common/command_line_build.h"
#include "cmdline/common/text_rules.h"
#include "media/new_item.h"
#include "platform/command_text.h"
#include "records/batch_item.h"
#include "records/chapters_record.h"

#include <QRegularExpression>

#include <cmath>

#include <algorithm>

namespace kestrova {

using namespace cmdtext;

namespace {

QString twoDigits(qint64 n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// A stored time as a time token: kept when it is hours, minutes and seconds
// in digits, otherwise rebuilt from the seconds it reads as.
QString timeToken(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^\\d+:\\d{1,2}:\\d{1,2}$"));
    if (form.match(text).hasMatch())
        return text;
    return SecondsToTimeText(double(timeTextWholeSeconds(text)));
}

// ".48" for frame 12 at 25 fps; ".00" when there is no fraction to write.
QString frameFraction(const QString& frameField, double frameRate)
{
    const double n = number(frameField);
    if (!(n > 0))
        return QStringLiteral(".00");
    const double q = RoundToDecimals((1.0 / frameRate) * std::trunc(n), 1000);
    const QString text = numText(q);
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return QStringLiteral(".00");
    QString fraction = text.mid(dot);
    const double value = number(fraction);
    if (value < 0 || value > 1000)
        return QStringLiteral(".00");
    return fraction;
}

} // namespace

QString SecondsToTimeText(double seconds)
{
    if (!(seconds > 0))
        seconds = 0;
    const auto hours = qint64(std::trunc(seconds / 3600));
    const double rest = seconds - double(hours) * 3600;
    const auto minutes = qint64(std::trunc(rest / 60));
    const auto whole = qint64(std::trunc(rest - double(minutes) * 60));
    return twoDigits(hours) + QLatin1Char(':') + twoDigits(minutes) + QLatin1Char(':') + twoDigits(whole);
}

bool BuildTrimmingOptions(CommandLineBuild& build)
{
    BatchItem& item = build.item;
    const auto chapters = item.chapters();
    if (chapters && chapters->ChaptersEncodeSelectedChapter) {
        const QString line = lineAt(item.ChaptersStreams, chapters->ChaptersSelected + 1);
        const qsizetype comma1 = line.indexOf(QLatin1Char(','));
        const QString startPart = comma1 < 0 ? line : line.left(comma1);
        QString endPart;
        if (comma1 >= 0) {
            const qsizetype comma2 = line.indexOf(QLatin1Char(','), comma1 + 1);
            endPart = comma2 < 0 ? line.mid(comma1 + 1) : line.mid(comma1 + 1, comma2 - comma1 - 1);
        }
        const qsizetype s = startPart.indexOf(QLatin1String("start"), 0, Qt::CaseInsensitive);
        const QString startText = s < 0 ? startPart.mid(4) : startPart.mid(s + 5);
        const qsizetype e = endPart.indexOf(QLatin1String("end"), 0, Qt::CaseInsensitive);
        const QString endText = e < 0 ? endPart.mid(2) : endPart.mid(e + 3);
        const double start = number(startText);
        const double end = number(endText);
        item.EncodeTrimmingStart = SecondsToTimeText(start);
        item.EncodeTrimmingLength = SecondsToTimeText(end - start);
        build.SeekPiece = QLatin1String(" -ss ") + SecondsToTimeText(start);
        build.DurationPiece = QLatin1String(" -t ") + SecondsToTimeText(end - start);
        return true;
    }
    if (item.EncodeTrimming) {
        double frameRate = number(item.VideoFPS);
        if (frameRate < 1)
            frameRate = 1000;
        build.SeekPiece = QLatin1String(" -ss ") + timeToken(item.EncodeTrimmingStart)
            + frameFraction(item.EncodeTrimmingStartFrame, frameRate);
        // A stop at the end of the source (within a frame of it) cuts
        // nothing; the times are compared as numbers, the stop with its
        // frames.
        const double stop = timeTextSeconds(item.EncodeTrimmingStop)
            + std::trunc(std::max(0.0, number(item.EncodeTrimmingStopFrame))) / frameRate;
        const double playTime = timeTextSeconds(item.PlayTime);
        if (!(playTime > 0) || std::abs(stop - playTime) >= 1.0 / frameRate + 0.0005)
            build.DurationPiece = QLatin1String(" -t ") + timeToken(item.EncodeTrimmingLength)
                + frameFraction(item.EncodeTrimmingStopFrame, frameRate);
        return true;
    }
    return true;
}

QString BuildChaptersInput(const BatchItem& item)
{
    QString text;
    for (const auto& recordPtr : item.EncodeChaptersObjects) {
        const ChaptersObject& chapters = requireObject(recordPtr, "null chapters record");
        if (chapters.ChaptersNotCopyChapters)
            return QString();
        if (usesChapterMetadataFile(item, chapters))
            text += QLatin1String(" -i ") + platform::quoteArg(chapterMetadataFilePath(item));
    }
    return text;
}

} // namespace kestrova
