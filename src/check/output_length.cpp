/*
 * Turns ffmpeg's texts and a job's plan into seconds, compares the two, and words a shortfall as a
 * failure reason. The expected side runs from a filter expression's speed factor through the
 * plan's span to an ExpectedLength; the produced side is parsed from a status line or a probe
 * report. Both meet in fallsShort, whose verdict decides whether any length fact is written. A
 * value that cannot be told travels as nullopt, so a doubtful reading ends in no verdict instead
 * of a wrong one. Nothing is kept between calls but the compiled expressions.
 */
#include "check/output_length.h"
#include "check/reason_text.h"

#include "batch/time_helpers.h"
#include "ffmpeg/console_lines.h"
#include "platform/line_reader.h"

#include <QRegularExpression>

#include <algorithm>

namespace kestrova::engine {

namespace {

// Shortfalls up to these are rounding: the last frame's or audio packet's
// length, an encoder's priming, a container's own start offset.
constexpr double kToleratedSeconds = 0.5;
constexpr double kToleratedShare = 0.02;

// The factor of a setpts or asetpts expression: 1 for one that only moves
// the timestamps (to start at zero, or by a fixed offset); f for "f*PTS"
// and "PTS*f", 1/d for "PTS/d" (of PTS or of "(PTS-STARTPTS)"); nullopt for
// any other.
std::optional<double> ptsFactor(QString expression)
{
    // Quotes and spaces go first because both patterns below are anchored and know neither: "'2.0
    // * PTS'" is matched as "2.0*PTS".
    expression.remove(QLatin1Char('\'')).remove(QLatin1Char(' '));
    if (expression.startsWith(QLatin1String("expr="), Qt::CaseInsensitive))
        expression = expression.mid(5);
    // Takes bare "PTS" too, as well as "PTS-STARTPTS" and "PTS+5/TB". These must be caught before
    // the scaled pattern, which refuses a match that holds no number.
    static const QRegularExpression shift(QStringLiteral("^PTS([-+](STARTPTS|[0-9.]+(/TB)?))?$"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (shift.match(expression).hasMatch())
        return 1.0;
    static const QRegularExpression scaled(
        QStringLiteral("^(?:([0-9]*\\.?[0-9]+)\\*)?(PTS|\\(PTS-STARTPTS\\))(?:([*/])([0-9]*\\.?[0-9]+))?$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = scaled.match(expression);
    // Both numbers are optional in the pattern, so a match alone does not prove that a factor was
    // given.
    if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(3).isEmpty()))
        return std::nullopt;
    // A number before and one after PTS combine: "2*PTS/4" starts at 2 and ends at 0.5.
    double factor = m.captured(1).isEmpty() ? 1.0 : m.captured(1).toDouble();
    if (!m.captured(3).isEmpty()) {
        const double other = m.captured(4).toDouble();
        // A division by zero becomes 0 here, which the check below turns into nullopt.
        factor = m.captured(3) == QLatin1String("*") ? factor * other : (other > 0 ? factor / other : 0.0);
    }
    if (!(factor > 0))
        return std::nullopt;
    return factor;
}

} // namespace

// Expects the expression without its filter name. The audio prefix must stay letter for letter
// what soundStartAtSpeedFilter writes after "asetpts=": ptsFactor matches neither of its patterns
// on that form and would give nullopt.
std::optional<double> ptsExpressionScale(const QString& expression, StreamKind kind)
{
    // A start moved with the speed keeps the sound's length.
    if (kind == StreamKind::Audio && expression.startsWith(QLatin1String("PTS-STARTPTS+STARTPTS*")))
        return 1.0;
    return ptsFactor(expression);
}

QString clockJumpsClosedFilter()
{
    // The first frame has no previous input time, so it keeps its own. The sum of gt and lte works
    // as an "or": any nonzero result picks the one-frame step, 1/(FRAME_RATE*TB), which is 3600
    // ticks at 25 fps with a time base of 1/90000. The single quotes keep the commas from ending
    // the filter in a filter chain.
    return QStringLiteral("setpts='if(isnan(PREV_INPTS),PTS,PREV_OUTPTS+if(gt(abs(PTS-PREV_INPTS)*TB,10)"
                          "+lte(PTS,PREV_INPTS),1/(FRAME_RATE*TB),PTS-PREV_INPTS))'");
}

QString soundStartAtSpeedFilter(double scale)
{
    // With a scale of 2, a sound that starts at 3 s starts at 6 s, while its samples stay as far
    // apart as before. The scale is written with up to six significant digits.
    return QStringLiteral("asetpts=PTS-STARTPTS+STARTPTS*") + QString::number(scale, 'g', 6);
}

namespace {

// A clock as ffmpeg's status lines write it ("00:01:02.50", "01:02.50"),
// read without the expressions below (a job reads one twice a second) to
// the same value; nullopt for every other form, left to them.
std::optional<double> plainClockSeconds(QStringView t)
{
    // The sign is taken off first and put back on the total, so "-00:01:02.50" gives -62.5 and not
    // a negative hour added to positive minutes.
    const bool negative = t.startsWith(QLatin1Char('-'));
    if (negative)
        t = t.mid(1);
    const qsizetype first = t.indexOf(QLatin1Char(':'));
    if (first < 0)
        return std::nullopt;
    const qsizetype second = t.indexOf(QLatin1Char(':'), first + 1);
    // With a single colon the text is minutes and seconds, and the hours stay an empty view.
    const QStringView hours = second < 0 ? QStringView() : t.left(first);
    const QStringView minutes = second < 0 ? t.left(first) : t.mid(first + 1, second - first - 1);
    const QStringView seconds = t.mid((second < 0 ? first : second) + 1);
    // Hours and minutes may hold neither a fraction nor a second minus, as the clock expression in
    // ffmpegDurationSeconds allows only digits there.
    const auto wholeNumber = [](QStringView digits) {
        return digits.contains(QLatin1Char('.')) || digits.startsWith(QLatin1Char('-')) ? std::nullopt
                                                                                        : plainDecimalValue(digits);
    };
    // Absent hours count as 0; unreadable ones make the whole clock nullopt.
    const std::optional<double> h = second < 0 ? std::optional<double>(0.0) : wholeNumber(hours);
    const std::optional<double> m = wholeNumber(minutes);
    const std::optional<double> s = seconds.startsWith(QLatin1Char('-')) ? std::nullopt : plainDecimalValue(seconds);
    if (!h || !m || !s)
        return std::nullopt;
    const double value = *h * 3600 + *m * 60 + *s;
    return negative ? -value : value;
}

} // namespace

// Tries the cheap clock reader, then the clock expression, then a plain number with its unit. The
// first that fits decides, so the cheap reader must never give a value the clock expression would
// not.
std::optional<double> ffmpegDurationSeconds(const QString& text)
{
    // Minutes and seconds are not held below 60: "90:00" is 5400 s.
    static const QRegularExpression clock(QStringLiteral("^(-)?(?:(\\d+):)?(\\d+):(\\d+(?:\\.\\d*)?)$"));
    static const QRegularExpression plain(QStringLiteral("^(-)?(\\d+(?:\\.\\d*)?|\\.\\d+)(s|ms|us)?$"));
    const QString t = text.trimmed();
    if (const std::optional<double> seconds = plainClockSeconds(t))
        return seconds;
    if (const QRegularExpressionMatch m = clock.match(t); m.hasMatch()) {
        const double seconds =
            m.captured(2).toDouble() * 3600 + m.captured(3).toDouble() * 60 + m.captured(4).toDouble();
        return m.captured(1).isEmpty() ? seconds : -seconds;
    }
    if (const QRegularExpressionMatch m = plain.match(t); m.hasMatch()) {
        // "200ms" gives 0.2 and "-.5" gives -0.5; a number without a unit is seconds.
        double seconds = m.captured(2).toDouble();
        if (m.captured(3) == QLatin1String("ms"))
            seconds /= 1000;
        else if (m.captured(3) == QLatin1String("us"))
            seconds /= 1000000;
        return m.captured(1).isEmpty() ? seconds : -seconds;
    }
    return std::nullopt;
}

std::optional<double> statusLineSeconds(const QString& statusLine)
{
    static const QString key = QStringLiteral("time=");
    // Where the text holds several times, the last one counts.
    const qsizetype at = statusLine.lastIndexOf(key);
    if (at < 0)
        return std::nullopt;
    const qsizetype from = at + key.size();
    // The value runs to the next space, or to the end of the text when none follows.
    qsizetype end = statusLine.indexOf(QLatin1Char(' '), from);
    if (end < 0)
        end = statusLine.size();
    const std::optional<double> seconds = ffmpegDurationSeconds(statusLine.mid(from, end - from));
    if (!seconds || *seconds < 0)
        return std::nullopt;
    return seconds;
}

std::optional<ExpectedLength> plannedLength(const PlannedOutput& plan, double sourceSeconds,
                                            std::optional<StreamKind> kind)
{
    // Written as a negated comparison so that a NaN length is refused along with zero and negative
    // ones.
    if (!plan.spanTold || plan.lengthOtherwise || !(sourceSeconds > 0))
        return std::nullopt;
    // Without a kind, both scales must agree. Two unknown scales compare equal and are caught by
    // the check below.
    std::optional<double> scale = plan.pictureTimeScale;
    if (kind == StreamKind::Audio)
        scale = plan.soundTimeScale;
    else if (kind != StreamKind::Video && plan.pictureTimeScale != plan.soundTimeScale)
        scale = std::nullopt;
    if (!scale)
        return std::nullopt;
    const double start = std::max(0.0, plan.trimStart);
    // A start past the source's end makes the span negative, which the length check further down
    // refuses.
    double span = sourceSeconds - start;
    if (plan.trimLength)
        span = std::min(span, *plan.trimLength);
    // The cut is measured in source time and the speed applied afterwards. A 60 s source cut from
    // 50 s for 20 s leaves a span of 10 s, and at scale 2 the output should last 20 s.
    const double length = span * *scale;
    if (!(length > 0))
        return std::nullopt;
    // The output holds less than the whole source: a seek or a length.
    return ExpectedLength{length, span < sourceSeconds - 0.005};
}

std::optional<double> reportedDuration(const QString& report)
{
    if (lengthIsEstimated(report))
        return std::nullopt;
    ffmpeg::ConsoleLineKinds kinds;
    for (const QString& line : platform::splitLines(report)) {
        // Each line goes through kinds in order, before any is skipped, since the kind of a line
        // is asked for with next().
        const ffmpeg::ConsoleLine kind = kinds.next(line);
        // Only a report line of an input, indented by two, may state the length; a "Duration:" at
        // another depth is passed over.
        if (!kind.input || kind.kind != ffmpeg::ConsoleLineKind::Report || kind.indent != 2)
            continue;
        const QString trimmed = line.trimmed();
        if (!trimmed.startsWith(QLatin1String("Duration:")))
            continue;
        // Skips the nine characters of "Duration:" and stops at the first comma. The space left in
        // front is trimmed by ffmpegDurationSeconds.
        const QString value = trimmed.mid(9).section(QLatin1Char(','), 0, 0);
        const std::optional<double> seconds = ffmpegDurationSeconds(value);
        if (seconds && *seconds >= 0)
            return seconds;
        // The first matching line decides. An unreadable one such as "N/A" ends the search, so a
        // later input's length is never taken in its place.
        return std::nullopt;
    }
    return std::nullopt;
}

bool lengthIsEstimated(const QString& messages)
{
    return messages.contains(QLatin1String("Estimating duration from bitrate"), Qt::CaseInsensitive);
}

bool fallsShort(double produced, double expected)
{
    const double shortfall = expected - produced;
    // Both limits must be passed. They meet at 25 s: below that the half second decides, above it
    // the share. For 100 s expected, 98.5 s is accepted although 1.5 s are absent, as the share
    // allows 2 s. An output longer than expected gives a negative shortfall and passes.
    return shortfall > kToleratedSeconds && shortfall > expected * kToleratedShare;
}

namespace {

QString seconds1(double seconds)
{
    // A negative length is shown as 0.0.
    return QString::number(std::max(0.0, seconds), 'f', 1);
}

QString wholeOutputFact(double produced, const ExpectedLength& expected)
{
    const QString whole = expected.trimmed ? QStringLiteral("the trimmed") : QStringLiteral("the source's");
    return QStringLiteral("The output is %1 s of %2 %3 s").arg(seconds1(produced), whole, seconds1(expected.seconds));
}

QString plural(int count, const char* one)
{
    return QStringLiteral("%1 %2%3").arg(count).arg(QLatin1String(one), count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

QString shortOutputReason(double produced, const ExpectedLength& expected)
{
    if (!fallsShort(produced, expected.seconds))
        return {};
    return damagedSourceReason({wholeOutputFact(produced, expected)}, true);
}

QStringList shortStreamFacts(const std::vector<JudgedStream>& streams, std::optional<double> outputSeconds)
{
    // The emptiness test is needed because all_of is true for an empty list. One stream with an
    // unknown length sends the whole output to the comparison further down.
    const bool everyLengthKnown = !streams.empty() && std::all_of(streams.begin(), streams.end(), [](const auto& s) {
        return s.ownLength && s.produced.has_value();
    });
    QStringList facts;
    if (everyLengthKnown) {
        for (const JudgedStream& stream : streams) {
            if (!fallsShort(*stream.produced, stream.expected.seconds))
                continue;
            facts << QStringLiteral("%1 %2 s of %3%4 s")
                         .arg(stream.kind == StreamKind::Audio ? QStringLiteral("audio") : QStringLiteral("video"),
                              seconds1(*stream.produced),
                              stream.expected.trimmed ? QStringLiteral("the trimmed ") : QString(),
                              seconds1(stream.expected.seconds));
        }
        // Returns even when no stream is short: with every length known, outputSeconds is not
        // consulted.
        return facts;
    }
    // Also guards the max_element below, whose result could not be dereferenced for an empty list.
    if (streams.empty() || !outputSeconds)
        return facts;
    // The output's length is its longest stream's: it is measured against
    // the longest of what its streams should last.
    const auto longest = std::max_element(streams.begin(), streams.end(), [](const auto& a, const auto& b) {
        return a.expected.seconds < b.expected.seconds;
    });
    if (fallsShort(*outputSeconds, longest->expected.seconds))
        facts << wholeOutputFact(*outputSeconds, longest->expected);
    return facts;
}

QString sourceErrorsFact(int readErrors, int decodeErrors, std::optional<double> atSeconds,
                         std::optional<std::pair<double, double>> betweenSeconds)
{
    QStringList counts;
    if (readErrors > 0)
        counts << plural(readErrors, "read error");
    if (decodeErrors > 0)
        counts << plural(decodeErrors, "decode error");
    // Without errors there is no fact, even when a place was given.
    if (counts.isEmpty())
        return {};
    // The place is added once, after both counts, and an exact time wins over a span when both are
    // given.
    QString fact = counts.join(QStringLiteral(" and "));
    if (atSeconds)
        fact += QStringLiteral(" at ") + SecondsToHMS(*atSeconds);
    else if (betweenSeconds)
        fact += QStringLiteral(" between %1 and %2")
                    .arg(SecondsToHMS(betweenSeconds->first), SecondsToHMS(betweenSeconds->second));
    return fact;
}

QString damagedSourceReason(const QStringList& facts, bool fellShort)
{
    // Several facts become one list, as in "video 6.0 s of 10.0 s, audio 2.0 s of 10.0 s", before
    // the closing clause is added.
    QString reason = facts.join(QStringLiteral(", "));
    reason = sentenceStart(reason);
    return reason
        + (fellShort ? QStringLiteral("; the source seems damaged or cut")
                     : QStringLiteral("; the source seems damaged"));
}

} // namespace kestrova::engine
