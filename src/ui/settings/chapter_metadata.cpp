#include "ui/settings/chapter_metadata.h"

#include "batch/time_helpers.h"
#include "platform/line_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cmath>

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

QString TextToChapterTime(const QString& text, const QString& timeBase)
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
    return QString::number(quint64(acc));
}

QString ChapterTimeToText(Integer units, const QString& timeBase)
{
    const double den = unitsPerSecond(timeBase);
    const double exact = den > 0 ? std::trunc(double(units) / (den / 1000)) : 0;
    const qint64 total = exact > 0 ? qint64(exact) : 0;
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

std::vector<ChapterRow> ReadChapterMetadata(const QString& text)
{
    std::vector<ChapterRow> rows;
    QString base = QStringLiteral("1/1");
    bool inChapter = false;
    bool baseGiven = false;
    const QStringList lines = platform::splitLines(text);
    const auto units = [](const QString& line) { return Integer(std::trunc(leadingNumber(valueOf(line)))); };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (startsWithKey(line, QStringLiteral("[CHAPTER]"))) {
            if (inChapter && !baseGiven)
                rows.back().timeBase = base;
            rows.push_back({});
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
            row.start = ChapterTimeToText(units(line), base);
        } else if (startsWithKey(line, QStringLiteral("END="))) {
            row.end = ChapterTimeToText(units(line), base);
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
    return rows;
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

bool WriteChapterMetadataFile(const QString& path, const std::vector<ChapterRow>& rows)
{
    if (path.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(ChapterMetadataText(rows).toUtf8());
    return file.commit();
}

} // namespace kestrova
