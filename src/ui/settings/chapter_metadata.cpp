#include "ui/settings/chapter_metadata.h"

#include "batch/time_helpers.h"
#include "platform/checked_save.h"
#include "platform/line_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <limits>
#include <optional>

namespace kestrova {

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

// The units per second of a time base: the number after its first "/", or
// the whole text when it has none.
double unitsPerSecond(const QString& timeBase)
{
    const qsizetype slash = timeBase.indexOf(QLatin1Char('/'));
    const double den = std::trunc(leadingNumber(slash < 0 ? timeBase : timeBase.mid(slash + 1)));
    return den > 0 ? den : 0;
}

double field(const QString& text, qsizetype from, qsizetype length)
{
    const double v = std::trunc(leadingNumber(text.mid(from, length)));
    return v > 0 ? v : 0;
}

bool startsWithKey(const QString& line, const QString& key)
{
    return line.startsWith(key, Qt::CaseInsensitive);
}

// The value of a line: what follows its first "=".
QString valueOf(const QString& line)
{
    return line.mid(line.indexOf(QLatin1Char('=')) + 1);
}

// ffmpeg's metadata escapes: a backslash keeps the character after it.
QString unescaped(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == QLatin1Char('\\') && i + 1 < value.size())
            ++i;
        out += value[i];
    }
    return out;
}

QString escaped(const QString& value)
{
    QString out;
    out.reserve(value.size() + 8);
    for (const QChar c : value) {
        if (c == QLatin1Char('=') || c == QLatin1Char(';') || c == QLatin1Char('#') || c == QLatin1Char('\\')
            || c == QLatin1Char('\n'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// Whether a raw value ends in a backslash that escapes its line end (the
// value goes on on the next line).
bool continuesOnNextLine(const QString& raw)
{
    qsizetype backslashes = 0;
    for (qsizetype i = raw.size() - 1; i >= 0 && raw[i] == QLatin1Char('\\'); --i)
        ++backslashes;
    return backslashes % 2 == 1;
}

} // namespace

namespace {

// 2^63: the first count of units that no Integer holds.
constexpr double kUnitsLimit = 9223372036854775808.0;

// 2^53: past it a double no longer holds every whole count, and a count read,
// turned into a time and back could come back as another one.
constexpr double kExactLimit = 9007199254740992.0;

// The whole number a double holds when an Integer can take it.
std::optional<Integer> checkedInteger(double value)
{
    if (!std::isfinite(value) || value >= kUnitsLimit || value < -kUnitsLimit)
        return std::nullopt;
    return Integer(value);
}

// The time text as units, or nullopt when the count is past what an Integer
// holds.
std::optional<Integer> chapterUnits(const QString& text, const QString& timeBase)
{
    const double den = unitsPerSecond(timeBase);
    // Two hour digits put the first ":" at index 2; more hour digits move
    // the other fields along.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const qsizetype shift = colon > 2 ? colon - 2 : 0;
    const double hours = std::trunc(leadingNumber(colon > 2 ? text.left(colon) : text));
    const double minutes = field(text, 3 + shift, 2);
    const double seconds = field(text, 6 + shift, 2);
    const double milliseconds = field(text, 9 + shift, 3);
    double acc = std::trunc((hours > 0 ? hours : 0) * 3600 * den);
    acc = std::trunc(minutes * 60 * den + acc);
    acc = std::trunc(seconds * den + acc);
    acc = std::trunc(milliseconds * den / 1000 + acc);
    acc = std::trunc(den / 3600 + acc);
    return checkedInteger(acc);
}

// The whole milliseconds of a count of units (nullopt when no Integer holds
// them); a negative count gives 0.
std::optional<Integer> chapterMilliseconds(Integer units, const QString& timeBase)
{
    const double den = unitsPerSecond(timeBase);
    const std::optional<Integer> exact = checkedInteger(den > 0 ? std::trunc(double(units) / (den / 1000)) : 0);
    if (!exact)
        return std::nullopt;
    return *exact > 0 ? *exact : 0;
}

QString millisecondsText(Integer total)
{
    const qint64 h = total / 3600000;
    const qint64 m = (total - h * 3600000) / 60000;
    const qint64 s = (total - h * 3600000 - m * 60000) / 1000;
    const qint64 ms = total - h * 3600000 - m * 60000 - s * 1000;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(s, 2, 10, QLatin1Char('0'))
        .arg(ms, 3, 10, QLatin1Char('0'));
}

// The units as a time text, or nullopt when its milliseconds are past what
// an Integer holds.
std::optional<QString> chapterTimeText(Integer units, const QString& timeBase)
{
    const std::optional<Integer> total = chapterMilliseconds(units, timeBase);
    if (!total)
        return std::nullopt;
    return millisecondsText(*total);
}

// A value of the file as a time text: nullopt when the count, its time text
// or the count of that text in the section's base is out of range.
//
// In a base whose units are not whole milliseconds (1/29, 1/1500) the
// millisecond below a count can be written back as a smaller count that
// reads as an earlier millisecond again, and each save and reload would
// move the chapter further back. Such a count takes the next millisecond,
// which is written back as a count that keeps its text; a text that already
// reads back to itself is kept as it is.
std::optional<QString> readTime(const QString& value, const QString& timeBase)
{
    const std::optional<Integer> units = checkedInteger(std::trunc(leadingNumber(value)));
    if (!units || std::abs(double(*units)) > kExactLimit)
        return std::nullopt;
    const std::optional<Integer> total = chapterMilliseconds(*units, timeBase);
    if (!total)
        return std::nullopt;
    QString text = millisecondsText(*total);
    std::optional<Integer> written = chapterUnits(text, timeBase);
    if (written && chapterMilliseconds(*written, timeBase) != total && *total < std::numeric_limits<Integer>::max()) {
        text = millisecondsText(*total + 1);
        written = chapterUnits(text, timeBase);
    }
    if (!written || std::abs(double(*written)) > kExactLimit)
        return std::nullopt;
    return text;
}

} // namespace

QString TextToChapterTime(const QString& text, const QString& timeBase)
{
    const std::optional<Integer> units = chapterUnits(text, timeBase);
    return QString::number(units ? *units : std::numeric_limits<Integer>::max());
}

QString ChapterTimeToText(Integer units, const QString& timeBase)
{
    return chapterTimeText(units, timeBase).value_or(QString());
}

std::vector<ChapterRow> ReadChapterMetadata(const QString& text)
{
    std::vector<ChapterRow> rows;
    QString base = QStringLiteral("1/1");
    bool inChapter = false;
    bool baseGiven = false;
    const QStringList lines = platform::splitLines(text);
    // Rows with a time out of range, dropped at the end.
    std::vector<bool> outOfRange;
    const auto time = [&](const QString& line) {
        const std::optional<QString> read = readTime(valueOf(line), base);
        if (!read)
            outOfRange.back() = true;
        return read.value_or(QString());
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (startsWithKey(line, QStringLiteral("[CHAPTER]"))) {
            if (inChapter && !baseGiven)
                rows.back().timeBase = base;
            rows.push_back({});
            outOfRange.push_back(false);
            inChapter = true;
            baseGiven = false;
            continue;
        }
        if (!inChapter)
            continue;
        ChapterRow& row = rows.back();
        if (startsWithKey(line, QStringLiteral("TIMEBASE="))) {
            base = valueOf(line);
            row.timeBase = base;
            baseGiven = true;
        } else if (startsWithKey(line, QStringLiteral("START="))) {
            row.start = time(line);
        } else if (startsWithKey(line, QStringLiteral("END="))) {
            row.end = time(line);
        } else if (startsWithKey(line, QStringLiteral("TITLE="))) {
            QString raw = valueOf(line);
            while (continuesOnNextLine(raw) && i + 1 < lines.size()) {
                raw.chop(1);
                raw += QLatin1String("\\\n") + lines[++i];
            }
            row.title = unescaped(raw);
            if (!baseGiven)
                row.timeBase = base;
            inChapter = false;
        }
    }
    if (inChapter && !baseGiven)
        rows.back().timeBase = base;
    // A chapter whose times no count holds (or that would not be written back
    // as the same count in its own base) is left out; the others stay.
    std::vector<ChapterRow> kept;
    for (size_t k = 0; k < rows.size(); ++k) {
        const ChapterRow& row = rows[k];
        const auto writable = [&row](const QString& t) { return t.isEmpty() || chapterUnits(t, row.timeBase); };
        if (!outOfRange[k] && writable(row.start) && writable(row.end))
            kept.push_back(row);
    }
    return kept;
}

QString ChapterMetadataText(const std::vector<ChapterRow>& rows)
{
    QString text = QStringLiteral(";FFMETADATA1") + kLineEnd;
    for (const ChapterRow& row : rows) {
        text += QStringLiteral("[CHAPTER]") + kLineEnd;
        text += QStringLiteral("TIMEBASE=") + row.timeBase + kLineEnd;
        text += QStringLiteral("START=") + TextToChapterTime(row.start, row.timeBase) + kLineEnd;
        text += QStringLiteral("END=") + TextToChapterTime(row.end, row.timeBase) + kLineEnd;
        text += QStringLiteral("title=") + escaped(row.title) + kLineEnd;
    }
    return text + kLineEnd;
}

std::vector<ChapterRow> ReadChapterMetadataFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return ReadChapterMetadata(QString::fromUtf8(file.readAll()));
}

bool WriteChapterMetadataFile(const QString& path, const std::vector<ChapterRow>& rows, QString* error)
{
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("The item has no chapter file");
        return false;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    const std::optional<QString> reason = platform::saveFile(path, ChapterMetadataText(rows).toUtf8());
    if (reason && error)
        *error = *reason;
    return !reason;
}

} // namespace kestrova
