/*
 * Moves filter text that follows the source's clock on by the seek. sourceTimecodeToken stores a
 * timecode start and hands out a token; sourceTimeApplied later swaps the tokens for text, moving
 * each start through shiftedTimecode. The two meet only through the token's number, a place in
 * SourceTimecodes, so that list must keep its order in between.
 */
#include "cmdline/common/source_time.h"

#include "batch/time_helpers.h"
#include "cmdline/common/text_rules.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace kestrova {

using cmdtext::numText;

namespace {

QString timecodeTokenText(size_t n)
{
    return QStringLiteral("***sourcetimecode%1***").arg(n);
}

QString twoDigits(qint64 n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString escapedTimecode(QString start)
{
    start.replace(QLatin1Char(':'), QLatin1String("\\:"));
    start.replace(QLatin1Char(';'), QLatin1String("\\;"));
    return start;
}

} // namespace

QString sourceTimecodeToken(CommandLineBuild& build, const QString& start, double rate)
{
    build.SourceTimecodes.push_back({start, rate});
    return timecodeTokenText(build.SourceTimecodes.size() - 1);
}

QString shiftedTimecode(const QString& start, double rate, double seconds)
{
    static const QRegularExpression form(QStringLiteral("^(\\d+):(\\d+):(\\d+)([:;.])(\\d+)$"));
    const auto match = form.match(start.trimmed());
    if (!match.hasMatch() || !(rate > 0))
        return start;
    const qint64 h = match.captured(1).toLongLong();
    const qint64 m = match.captured(2).toLongLong();
    const qint64 s = match.captured(3).toLongLong();
    const qint64 f = match.captured(5).toLongLong();
    const QString separator = match.captured(4);
    const qint64 fps = std::llround(rate);
    // Frames are added at the true rate but labelled at the rounded one: 60 s at 29.97 adds 1798
    // frames, while fps is 30.
    const qint64 added = std::llround(seconds * rate);
    if (added == 0)
        return start;
    if (separator == QLatin1String(";") && fps == 30) {
        // Drop-frame: frame numbers 0 and 1 of every minute but each tenth
        // are not counted.
        const qint64 minutes = 60 * h + m;
        // Turns the label into a running frame count by taking off two numbers for every minute
        // passed that is not a tenth one: 00:00:59;29 plus one frame is 1800.
        qint64 frame = (3600 * h + 60 * m + s) * 30 + f - 2 * (minutes - minutes / 10) + added;
        const qint64 tens = frame / 17982;
        const qint64 rest = frame % 17982;
        // Puts the skipped numbers back so that plain division gives the label. Ten minutes hold
        // 17982 frames, and each minute after the first of them 1798; the count 1800 becomes 1802,
        // written 00:01:00;02.
        frame += 18 * tens + (rest >= 2 ? 2 * ((rest - 2) / 1798) : 0);
        return twoDigits(frame / 108000 % 24) + QLatin1Char(':') + twoDigits(frame / 1800 % 60) + QLatin1Char(':')
            + twoDigits(frame / 30 % 60) + QLatin1Char(';') + twoDigits(frame % 30);
    }
    // Hours wrap at 24: at 25 frames a second, 23:59:59:24 plus one frame gives 00:00:00:00.
    const qint64 frame = ((h * 60 + m) * 60 + s) * fps + f + added;
    return twoDigits(frame / (3600 * fps) % 24) + QLatin1Char(':') + twoDigits(frame / (60 * fps) % 60)
        + QLatin1Char(':') + twoDigits(frame / fps % 60) + separator + twoDigits(frame % fps);
}

QString sourceTimeApplied(QString text, double seconds, const std::vector<SourceTimecode>& timecodes)
{
    const QString offset = seconds > 0 ? numText(RoundToDecimals(seconds, 1000)) : QString();
    text.replace(QString::fromUtf16(PtsOffsetToken), offset.isEmpty() ? QString() : QLatin1String(" \\\\: ") + offset);
    text.replace(QString::fromUtf16(QuotedPtsOffsetToken),
                 offset.isEmpty() ? QString() : QLatin1String("\\:flt\\:") + offset);
    // The shift comes before the escaping because shiftedTimecode does not match a start with
    // backslashes. Without a seek the start itself takes the token's place.
    for (size_t n = 0; n < timecodes.size(); ++n)
        text.replace(timecodeTokenText(n),
                     escapedTimecode(shiftedTimecode(timecodes[n].start, timecodes[n].rate, seconds)));
    return text;
}

QString sourceTimeSubtitleFilter(const QString& filter, double seconds)
{
    if (!(seconds > 0) || filter.isEmpty())
        return filter;
    const QString offset = numText(RoundToDecimals(seconds, 1000));
    // After a seek of 90 s the filter sees the frame at 5 s as one at 95 s and picks that cue; the
    // second setpts brings the frame back to 5 s for the rest of the chain.
    return QLatin1String("setpts=PTS+") + offset + QLatin1String("/TB,") + filter + QLatin1String(",setpts=PTS-")
        + offset + QLatin1String("/TB");
}

} // namespace kestrova
