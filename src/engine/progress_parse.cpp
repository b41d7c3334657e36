#include "engine/progress_parse.h"

#include "engine/engine_text.h"

namespace kestrova::engine {

namespace {

// The text of a field whose marker stands at `markerPos` (-1 when absent),
// up to the first `end` found from the marker on. A missing marker reads
// from where the marker's value would start at the beginning of the chunk
// (a field of a line that the chunk cut off); a missing end gives an empty
// text, which reads as 0.
QString fieldText(const QString& chunk, qsizetype markerPos, qsizetype markerLength, QStringView end)
{
    const qsizetype start = markerPos < 0 ? markerLength - 1 : markerPos + markerLength;
    const qsizetype stop = findText(chunk, end, markerPos < 0 ? 0 : markerPos);
    if (stop < 0 || stop < start)
        return QString();
    return chunk.mid(start, stop - start);
}

QString timeText(const QString& chunk, qsizetype timePos)
{
    const qsizetype start = timePos + 5;
    const qsizetype blank = chunk.indexOf(QLatin1Char(' '), timePos);
    if (blank < 0 || blank < start)
        return QString();
    return chunk.mid(start, blank - start);
}

} // namespace

ProgressFields readProgressFields(const QString& chunk)
{
    ProgressFields fields;
    const qsizetype t = findText(chunk, u"time=");
    if (t < 0)
        return fields;
    fields.hasTime = true;
    fields.elapsed = truncToInteger(TimeToMinutes(timeText(chunk, t)));
    const qsizetype s = findText(chunk, u"size=");
    fields.sizeKB = truncToInteger(numericValue(fieldText(chunk, s, 5, u"time")));
    const qsizetype q = findText(chunk, u"q=");
    fields.quantiser = truncToInteger(numericValue(fieldText(chunk, q, 2, u"size")));
    const qsizetype f = findText(chunk, u"fps=");
    fields.fps = chunk.mid(f < 0 ? 3 : f + 4, 4);
    return fields;
}

QString sizeWithEstimate(Integer sizeKB, Integer elapsed, Integer progressmax, const QString& gap)
{
    const quint64 bytes = sizeKB > 0 ? quint64(sizeKB) * 1000u : 0u;
    const QString size = ConvertToMB(bytes);
    if (progressmax <= 0 || elapsed <= 0)
        return size;
    const double estimate = 100.0 / ((double(elapsed) / double(progressmax)) * 100.0) * double(bytes);
    const Integer whole = truncToInteger(estimate);
    return size + gap + QLatin1Char('(') + ConvertToMB(whole > 0 ? quint64(whole) : 0u) + QLatin1Char(')');
}

double progressPercent(Integer elapsed, Integer progressmax)
{
    if (progressmax <= 0)
        return 0.0;
    return double(elapsed * 100) / double(progressmax);
}

void parseOnePassChunk(const QString& chunk, batchObject& item, ProgressCounters& counters)
{
    const ProgressFields fields = readProgressFields(chunk);
    if (!fields.hasTime)
        return;
    if (fields.elapsed >= 1) {
        item.EncodedFileSize = sizeWithEstimate(fields.sizeKB, fields.elapsed, counters.progressmax, QStringLiteral(" "));
        if (fields.elapsed >= counters.progressvalue) {
            counters.progressvalue = fields.elapsed;
            if (counters.progressmax > 0)
                item.Encoding_Progress = progressPercent(fields.elapsed, counters.progressmax);
        }
        item.Encoding_FPS = QLatin1Char('(') + fields.fps + QStringLiteral(" FPS)");
    }
    item.qValue = fields.quantiser;
}

void parseMultiPassChunk(const QString& chunk, batchObject& item, ProgressCounters& counters, bool readQuantiser)
{
    const ProgressFields fields = readProgressFields(chunk);
    if (!fields.hasTime || fields.sizeKB < 1)
        return;
    if (fields.elapsed >= 1) {
        item.EncodedFileSize =
            sizeWithEstimate(fields.sizeKB, fields.elapsed, counters.progressmax, QStringLiteral("   "));
        item.Encoding_FPS = QLatin1Char('(') + fields.fps + QStringLiteral(" FPS)");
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

PassTime readPassTime(const QString& chunk)
{
    PassTime result;
    const qsizetype t = findText(chunk, u"time=");
    if (t < 0)
        return result;
    result.hasTime = true;
    result.seconds = truncToInteger(TimeToMinutes(timeText(chunk, t)));
    return result;
}

} // namespace kestrova::engine
