#include "media/chapter_metadata.h"

#include "platform/checked_read.h"
#include "platform/checked_save.h"
#include "platform/line_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <limits>
#include <optional>

namespace kestrova {

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

// A whole number read from the start of a text as the chapter file writes
// it: blanks, digits and a fraction, which is dropped; a text without digits
// reads as 0. A number that no count holds exactly gives nullopt: one with a
// minus sign, one past 2^63 - 1, or one with a power of ten after it ("1e30").
std::optional<qint64> wholeNumber(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto digit = [&text](qsizetype at) { return text[at].unicode() >= '0' && text[at].unicode() <= '9'; };
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    if (i < n && text[i] == QLatin1Char('-'))
        return std::nullopt;
    if (i < n && text[i] == QLatin1Char('+'))
        ++i;
    qint64 value = 0;
    bool digits = false;
    for (; i < n && digit(i); ++i) {
        const int d = text[i].unicode() - '0';
        if (value > (std::numeric_limits<qint64>::max() - d) / 10)
            return std::nullopt;
        value = value * 10 + d;
        digits = true;
    }
    if (i < n && text[i] == QLatin1Char('.')) {
        for (++i; i < n && digit(i); ++i)
            digits = true;
    }
    if (digits && i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        qsizetype exponent = i + 1;
        if (exponent < n && (text[exponent] == QLatin1Char('+') || text[exponent] == QLatin1Char('-')))
            ++exponent;
        if (exponent < n && digit(exponent))
            return std::nullopt;
    }
    return value;
}

// The units per second of a time base: the number after its first "/", or
// the whole text when it has none; nullopt when no count holds it.
std::optional<qint64> unitsPerSecond(const QString& timeBase)
{
    const qsizetype slash = timeBase.indexOf(QLatin1Char('/'));
    return wholeNumber(slash < 0 ? QStringView(timeBase) : QStringView(timeBase).mid(slash + 1));
}

std::optional<qint64> field(const QString& text, qsizetype from, qsizetype length)
{
    if (from >= text.size())
        return 0;
    return wholeNumber(QStringView(text).mid(from, length));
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

using Wide = __int128;

constexpr Wide kIntegerMax = std::numeric_limits<qint64>::max();

// The time text as units, or nullopt when its fields or the count are not
// held exactly: a minus sign, a number in powers of ten, a sum past 2^63 - 1.
// The sum is the exact one of its parts, each fraction dropped as it is
// added: hours, minutes and seconds in whole units, then the milliseconds,
// then 1/3600 of a second.
std::optional<qint64> chapterUnits(const QString& text, const QString& timeBase)
{
    const std::optional<qint64> den = unitsPerSecond(timeBase);
    if (!den)
        return std::nullopt;
    // Two hour digits put the first ":" at index 2; more hour digits move
    // the other fields along.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const qsizetype shift = colon > 2 ? colon - 2 : 0;
    const std::optional<qint64> hours = wholeNumber(colon > 2 ? QStringView(text).left(colon) : QStringView(text));
    const std::optional<qint64> minutes = field(text, 3 + shift, 2);
    const std::optional<qint64> seconds = field(text, 6 + shift, 2);
    const std::optional<qint64> milliseconds = field(text, 9 + shift, 3);
    if (!hours || !minutes || !seconds || !milliseconds)
        return std::nullopt;
    if (*den == 0)
        return 0;
    // An hour count past this gives more than 2^63 seconds in any base.
    if (*hours > kIntegerMax / 3600)
        return std::nullopt;
    const Wide wholeSeconds = Wide(*hours) * 3600 + Wide(*minutes) * 60 + *seconds;
    const Wide acc = wholeSeconds * *den + Wide(*milliseconds) * *den / 1000 + *den / 3600;
    if (acc > kIntegerMax)
        return std::nullopt;
    return qint64(acc);
}

// The whole milliseconds of a count of units: nullopt for a negative count
// or milliseconds that no qint64 holds; 0 in a base without units.
std::optional<qint64> chapterMilliseconds(qint64 units, const QString& timeBase)
{
    const std::optional<qint64> den = unitsPerSecond(timeBase);
    if (!den || units < 0)
        return std::nullopt;
    if (*den == 0)
        return 0;
    const Wide total = Wide(units) * 1000 / *den;
    if (total > kIntegerMax)
        return std::nullopt;
    return qint64(total);
}

QString millisecondsText(qint64 total)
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

// The units as a time text, or nullopt when they are not held (see
// chapterMilliseconds).
std::optional<QString> chapterTimeText(qint64 units, const QString& timeBase)
{
    const std::optional<qint64> total = chapterMilliseconds(units, timeBase);
    if (!total)
        return std::nullopt;
    return millisecondsText(*total);
}

// A value of the file as a time text: nullopt when the count, its time text
// or the count of that text in the section's base is not held.
//
// In a base whose units are not whole milliseconds (1/29, 1/1500) the
// millisecond below a count can be written back as a smaller count that
// reads as an earlier millisecond again, and each save and reload would
// move the chapter further back. Such a count takes the next millisecond,
// which is written back as a count that keeps its text; a text that already
// reads back to itself is kept as it is.
std::optional<QString> readTime(const QString& value, const QString& timeBase)
{
    const std::optional<qint64> units = wholeNumber(value);
    if (!units)
        return std::nullopt;
    const std::optional<qint64> total = chapterMilliseconds(*units, timeBase);
    if (!total)
        return std::nullopt;
    QString text = millisecondsText(*total);
    std::optional<qint64> written = chapterUnits(text, timeBase);
    if (written && chapterMilliseconds(*written, timeBase) != total && *total < std::numeric_limits<qint64>::max()) {
        text = millisecondsText(*total + 1);
        written = chapterUnits(text, timeBase);
    }
    if (!written)
        return std::nullopt;
    return text;
}

} // namespace

QString TextToChapterTime(const QString& text, const QString& timeBase)
{
    const std::optional<qint64> units = chapterUnits(text, timeBase);
    return units ? QString::number(*units) : QString();
}

QString ChapterTimeToText(qint64 units, const QString& timeBase)
{
    return chapterTimeText(units, timeBase).value_or(QString());
}

std::vector<ChapterRow> readChapterMetadata(const QString& text)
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
        // A time the file left out is written as 0, which needs a base that
        // a count holds as well.
        const auto writable = [&row](const QString& t) { return chapterUnits(t, row.timeBase).has_value(); };
        if (!outOfRange[k] && writable(row.start) && writable(row.end))
            kept.push_back(row);
    }
    return kept;
}

QString chapterMetadataText(const std::vector<ChapterRow>& rows)
{
    QString text = QStringLiteral(";FFMETADATA1") + kLineEnd;
    for (const ChapterRow& row : rows) {
        const QString start = TextToChapterTime(row.start, row.timeBase);
        const QString end = TextToChapterTime(row.end, row.timeBase);
        // A time no count holds (typed into the list) drops its chapter; the
        // others are written.
        if (start.isEmpty() || end.isEmpty())
            continue;
        text += QStringLiteral("[CHAPTER]") + kLineEnd;
        text += QStringLiteral("TIMEBASE=") + row.timeBase + kLineEnd;
        text += QStringLiteral("START=") + start + kLineEnd;
        text += QStringLiteral("END=") + end + kLineEnd;
        text += QStringLiteral("title=") + escaped(row.title) + kLineEnd;
    }
    return text + kLineEnd;
}

std::vector<ChapterRow> readChapterMetadataFile(const QString& path)
{
    const std::optional<QByteArray> bytes =
        platform::readRegularFile(path, std::numeric_limits<qint64>::max() - 1).bytes;
    if (!bytes)
        return {};
    return readChapterMetadata(QString::fromUtf8(*bytes));
}

bool writeChapterMetadataFile(const QString& path, const std::vector<ChapterRow>& rows, QString* error)
{
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("The item has no chapter file");
        return false;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    const std::optional<QString> reason = platform::saveFile(path, chapterMetadataText(rows).toUtf8());
    if (reason && error)
        *error = *reason;
    return !reason;
}

} // namespace kestrova
