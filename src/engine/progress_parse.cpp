#include "engine/progress_parse.h"

#include "batch/time_helpers.h"
#include "engine/engine_text.h"
#include "ffmpeg/console_lines.h"
#include "records/batch_item.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace kestrova::engine {

namespace {

// The text of a field whose marker stands at `markerPos` (-1 when absent),
// up to the first `end` found from the marker on; empty when either is
// missing (an empty text reads as 0).
QString fieldText(const QString& line, qsizetype markerPos, qsizetype markerLength, QStringView end)
{
    if (markerPos < 0)
        return QString();
    const qsizetype start = markerPos + markerLength;
    const qsizetype stop = findText(line, end, markerPos);
    if (stop < start)
        return QString();
    return line.mid(start, stop - start);
}

// The value after the status line's last "time=", up to the next blank.
QString timeText(const QString& line, qsizetype timePos)
{
    const qsizetype start = timePos + 5;
    const qsizetype blank = line.indexOf(QLatin1Char(' '), start);
    return line.mid(start, blank < 0 ? -1 : blank - start);
}

qsizetype lastTimePos(const QString& line)
{
    return ffmpeg::isStatusLine(line) ? line.lastIndexOf(QLatin1String("time=")) : -1;
}

// ffmpeg names the size of its last report of a run "Lsize", before the
// time.
bool isLastReport(const QString& line, qsizetype timePos)
{
    const qsizetype at = line.lastIndexOf(QLatin1String("Lsize="), timePos);
    return at >= 0 && (at == 0 || line.at(at - 1) == QLatin1Char(' '));
}

// The last report: the bar is full, and no later line takes it back.
void fillAtLastReport(BatchItem& item, ProgressCounters& counters, qint64 elapsed)
{
    item.Encoding_Progress = 100;
    counters.progressvalue = std::max({counters.progressvalue, counters.progressmax, elapsed});
}

// ffmpeg's kilobytes as bytes, held at the largest count.
quint64 kilobytesToBytes(qint64 sizeKB)
{
    if (sizeKB <= 0)
        return 0;
    constexpr quint64 limit = std::numeric_limits<quint64>::max() / 1000u;
    return quint64(sizeKB) >= limit ? std::numeric_limits<quint64>::max() : quint64(sizeKB) * 1000u;
}

// The rate text "(<fps> FPS)". ffmpeg prints a rate of 0 until it has
// counted its first second of frames: a figure not known yet, shown as a
// dash.
QString rateText(const QString& fps)
{
    bool number = false;
    const double rate = fps.trimmed().toDouble(&number);
    return QLatin1Char('(') + (number && rate <= 0 ? unknownFigure() : fps) + QStringLiteral(" FPS)");
}

} // namespace

QString unknownFigure()
{
    return QStringLiteral("\u2013");
}

ProgressFields readProgressFields(const QString& statusLine)
{
    ProgressFields fields;
    const qsizetype t = lastTimePos(statusLine);
    if (t < 0)
        return fields;
    fields.hasTime = true;
    fields.elapsed = truncToInteger(timeTextSeconds(timeText(statusLine, t)));
    const qsizetype s = findText(statusLine, u"size=");
    fields.sizeKB = truncToInteger(numericValue(fieldText(statusLine, s, 5, u"time")));
    const qsizetype q = findText(statusLine, u"q=");
    fields.quantiser = truncToInteger(numericValue(fieldText(statusLine, q, 2, u"size")));
    const qsizetype f = findText(statusLine, u"fps=");
    fields.fps = statusLine.mid(f < 0 ? 3 : f + 4, 4);
    fields.last = isLastReport(statusLine, t);
    return fields;
}

QString sizeWithEstimate(qint64 sizeKB, qint64 elapsed, qint64 progressmax, const QString& gap)
{
    const quint64 bytes = kilobytesToBytes(sizeKB);
    QString size = ConvertToMB(bytes);
    if (progressmax <= 0 || elapsed <= 0)
        return size;
    const double estimate = 100.0 / ((double(elapsed) / double(progressmax)) * 100.0) * double(bytes);
    const qint64 whole = truncToInteger(estimate);
    return size + gap + QLatin1Char('(') + ConvertToMB(whole > 0 ? quint64(whole) : 0u) + QLatin1Char(')');
}

double progressPercent(qint64 elapsed, qint64 progressmax)
{
    if (progressmax <= 0)
        return 0.0;
    const double percent = double(elapsed) * 100.0 / double(progressmax);
    return std::clamp(percent, 0.0, 100.0);
}

void parseOnePassStatus(const QString& statusLine, BatchItem& item, ProgressCounters& counters)
{
    const ProgressFields fields = readProgressFields(statusLine);
    if (!fields.hasTime)
        return;
    if (fields.elapsed >= 1) {
        // Nothing written yet (the encoder still fills its look-ahead): the
        // size and its estimate are not known.
        item.EncodedFileSize = fields.sizeKB >= 1
            ? sizeWithEstimate(fields.sizeKB, fields.elapsed, counters.progressmax, QStringLiteral(" "))
            : unknownFigure();
        if (fields.elapsed >= counters.progressvalue) {
            counters.progressvalue = fields.elapsed;
            if (counters.progressmax > 0)
                item.Encoding_Progress = progressPercent(fields.elapsed, counters.progressmax);
        }
        item.Encoding_FPS = rateText(fields.fps);
    }
    item.qValue = fields.quantiser;
    if (fields.last)
        fillAtLastReport(item, counters, fields.elapsed);
}

void parseMultiPassStatus(const QString& statusLine, BatchItem& item, ProgressCounters& counters, bool readQuantiser)
{
    const ProgressFields fields = readProgressFields(statusLine);
    // A pass into the null output ends on a report of no size.
    if (fields.last)
        fillAtLastReport(item, counters, fields.elapsed);
    if (!fields.hasTime || fields.sizeKB < 1)
        return;
    if (fields.elapsed >= 1) {
        item.EncodedFileSize =
            sizeWithEstimate(fields.sizeKB, fields.elapsed, counters.progressmax, QStringLiteral("   "));
        item.Encoding_FPS = rateText(fields.fps);
    }
    if (fields.elapsed >= counters.progressvalue) {
        counters.progressvalue = fields.elapsed;
        if (counters.progressmax > 0)
            item.Encoding_Progress = progressPercent(fields.elapsed, counters.progressmax);
    }
    if (readQuantiser)
        item.qValue = fields.quantiser;
}

bool isTimestampWarningChunk(const QString& chunk)
{
    return containsText(chunk, u"Invalid timestamps stream=")
        && containsText(chunk, u"Non-monotonous DTS in output stream");
}

QString withLastStatusLineOnly(const QString& chunk)
{
    struct Piece {
        qsizetype from = 0;
        qsizetype to = 0; // past its line end
        bool status = false;
    };
    std::vector<Piece> pieces;
    qsizetype lastStatus = -1;
    for (qsizetype from = 0; from < chunk.size();) {
        qsizetype end = from;
        while (end < chunk.size() && chunk.at(end) != QLatin1Char('\n') && chunk.at(end) != QLatin1Char('\r'))
            ++end;
        if (end == chunk.size()) {
            pieces.push_back({from, end, false});
            break;
        }
        qsizetype to = end + 1;
        if (chunk.at(end) == QLatin1Char('\r') && to < chunk.size() && chunk.at(to) == QLatin1Char('\n'))
            ++to;
        const bool status = ffmpeg::isStatusLine(QStringView(chunk).mid(from, end - from));
        if (status)
            lastStatus = qsizetype(pieces.size());
        pieces.push_back({from, to, status});
        from = to;
    }
    QString kept;
    kept.reserve(chunk.size());
    for (qsizetype i = 0; i < qsizetype(pieces.size()); ++i) {
        if (!pieces[size_t(i)].status || i == lastStatus)
            kept += QStringView(chunk).mid(pieces[size_t(i)].from, pieces[size_t(i)].to - pieces[size_t(i)].from);
    }
    return kept;
}

QString frequentStatusOption()
{
    return QStringLiteral("-stats_period 0.1");
}

QString closingCountsOption()
{
    return QStringLiteral("-v level+verbose");
}

namespace {

// Where the level tag of a line under closingCountsOption() ends, and its
// level: "[libx264 @ 0x55d0] [info] ..." or "[info] ...", the blank after
// the tag taken with it; nullopt for a line without one. Read by hand: every
// line of an encode's console comes through here.
struct LevelTag {
    qsizetype contextEnd = 0; // the end of "[name @ address] ", 0 without one
    qsizetype end = 0;
    QStringView level;
};

std::optional<LevelTag> levelTagOf(QStringView line)
{
    static constexpr std::array<QStringView, 9> levels{u"quiet", u"panic",   u"fatal", u"error", u"warning",
                                                       u"info",  u"verbose", u"debug", u"trace"};
    LevelTag tag;
    if (line.startsWith(u'[')) {
        const qsizetype close = line.indexOf(u']');
        if (close > 0 && line.mid(1, close - 1).contains(u" @ ") && close + 1 < line.size()
            && line.at(close + 1) == u' ')
            tag.contextEnd = close + 2;
    }
    const auto levelAt = [&](qsizetype from) -> bool {
        if (from >= line.size() || line.at(from) != u'[')
            return false;
        const qsizetype close = line.indexOf(u']', from);
        if (close < 0)
            return false;
        const QStringView level = line.mid(from + 1, close - from - 1);
        if (std::find(levels.begin(), levels.end(), level) == levels.end())
            return false;
        tag.level = level;
        tag.end = close + 1;
        if (tag.end < line.size() && line.at(tag.end) == u' ')
            ++tag.end;
        return true;
    };
    if (tag.contextEnd > 0 && levelAt(tag.contextEnd))
        return tag;
    tag.contextEnd = 0;
    if (levelAt(0))
        return tag;
    return std::nullopt;
}

} // namespace

QString LevelledConsole::take(QStringView line, QStringView end, const std::function<void(const QString&)>& onVerbose)
{
    const std::optional<LevelTag> tag = levelTagOf(line);
    if (!tag)
        return line.toString() + end.toString();
    const QString untagged = line.left(tag->contextEnd).toString() + line.mid(tag->end).toString();
    const QStringView level = tag->level;
    if (level == u"verbose" || level == u"debug" || level == u"trace") {
        if (onVerbose)
            onVerbose(untagged);
        return {};
    }
    return untagged + end.toString();
}

QString LevelledConsole::feed(const QString& chunk, const std::function<void(const QString&)>& onVerbose)
{
    return feedInOrder(chunk, onVerbose, {});
}

void LevelledConsole::feed(const QString& chunk, const std::function<void(const QString&)>& onVerbose,
                           const std::function<void(const QString&)>& onKept)
{
    const QString rest = feedInOrder(chunk, onVerbose, onKept);
    if (!rest.isEmpty())
        onKept(rest);
}

QString LevelledConsole::feedInOrder(const QString& chunk, const std::function<void(const QString&)>& onVerbose,
                                     const std::function<void(const QString&)>& onKept)
{
    qsizetype skip = 0;
    if (endedWithReturn_ && rest_.isEmpty() && chunk.startsWith(QLatin1Char('\n')))
        skip = 1; // the "\n" of a "\r\n" the last chunk cut
    const QString text = rest_ + chunk.mid(skip);
    rest_.clear();
    QString kept;
    // In order, what was kept so far goes ahead of the verbose line.
    const std::function<void(const QString&)> verbose = !onKept ? onVerbose : [&](const QString& line) {
        if (!kept.isEmpty())
            onKept(std::exchange(kept, QString()));
        if (onVerbose)
            onVerbose(line);
    };
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            continue;
        qsizetype end = i + 1;
        if (c == QLatin1Char('\r') && end < text.size() && text.at(end) == QLatin1Char('\n'))
            ++end;
        kept += take(QStringView(text).mid(from, i - from), QStringView(text).mid(i, end - i), verbose);
        from = end;
        i = end - 1;
    }
    if (from < text.size() || !text.isEmpty())
        endedWithReturn_ = from == text.size() && text.endsWith(QLatin1Char('\r'));
    rest_ = text.mid(from);
    return kept;
}

QString LevelledConsole::finish(const std::function<void(const QString&)>& onVerbose)
{
    const QString rest = std::exchange(rest_, QString());
    endedWithReturn_ = false;
    return rest.isEmpty() ? QString() : take(rest, {}, onVerbose);
}

PassTime readPassTime(const QString& statusLine)
{
    PassTime result;
    const qsizetype t = lastTimePos(statusLine);
    if (t < 0)
        return result;
    result.hasTime = true;
    result.seconds = truncToInteger(timeTextSeconds(timeText(statusLine, t)));
    result.last = isLastReport(statusLine, t);
    return result;
}

} // namespace kestrova::engine
