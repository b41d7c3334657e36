/*
 * Writes the pieces of a preset's text and reads keys, numbers, names and paths back out of it.
 * Both number readers share one scanner that marks the stretch to convert, so text after a number
 * does not spoil it. The name, extension and path checks look at the text alone. Nothing here
 * keeps state, and unusable input comes back as 0, false, an empty text, nullopt or a null file.
 */
#include "presets/preset_format.h"

#include "prefs/key_lines.h"

#include <QDir>
#include <QLocale>

#include <cmath>
#include <limits>

namespace kestrova::presets {

QString presetHeader()
{
    return keyFileHeaderLine() + CR + CR;
}

QString presetFooter()
{
    return QStringLiteral("</dict>") + CR + QStringLiteral("</plist>") + CR;
}

QString valueEntry(const QString& name, const QString& suffix, const QString& value)
{
    // The value travels inside the key element, and <false/> is the same for each entry. Name "A",
    // suffix "2" and value "5" give "<key>A2 5</key><false/>".
    return QStringLiteral("<key>") + name + suffix + QLatin1Char(' ') + value + QStringLiteral("</key><false/>") + CR;
}

QString integerText(qint64 value)
{
    return QString::number(value);
}

QString realText(double value)
{
    // valueNumber finds no digits in this text, so a NaN written here reads back as 0.
    if (std::isnan(value))
        return QStringLiteral("NaN");
    // Plain decimals for the values settings hold ("0.0001", not "1e-04");
    // the exponent form only for the very small and the very large.
    const double magnitude = std::fabs(value);
    // Zero lies below the lower bound and needs its own test to get the plain form.
    if (value == 0.0 || (magnitude >= 1e-9 && magnitude < 1e15))
        return QString::number(value, 'f', QLocale::FloatingPointShortest);
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

namespace {

bool isAsciiDigit(QChar c)
{
    // QChar::isDigit would also accept the digits of other scripts.
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// The extent of the number at the start of text (after blanks): [start, end),
// and whether it is a plain whole number (no fraction, no exponent).
struct NumberSpan {
    qsizetype start = 0;
    qsizetype end = 0;
    bool whole = true;
};

// For " 12.5e3x" the span is start 1, end 7 and not whole: the blank is skipped and the "x" left
// out. A sign belongs to the span.
std::optional<NumberSpan> numberSpan(QStringView text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    NumberSpan span;
    span.start = i;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        ++i;
    bool digits = false;
    while (i < n && isAsciiDigit(text[i])) {
        ++i;
        digits = true;
    }
    if (i < n && text[i] == QLatin1Char('.')) {
        qsizetype j = i + 1;
        bool fraction = false;
        while (j < n && isAsciiDigit(text[j])) {
            ++j;
            fraction = true;
        }
        // Digits on one side of the dot are enough, so "12." and ".5" are numbers, while a lone
        // "." is not.
        if (digits || fraction) {
            i = j;
            digits = true;
            span.whole = false;
        }
    }
    if (!digits)
        return std::nullopt;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < n && (text[j] == QLatin1Char('-') || text[j] == QLatin1Char('+')))
            ++j;
        // The exponent counts only when a digit follows. In "12em" the span ends after "12" and
        // stays whole.
        if (j < n && isAsciiDigit(text[j])) {
            while (j < n && isAsciiDigit(text[j]))
                ++j;
            i = j;
            span.whole = false;
        }
    }
    span.end = i;
    return span;
}

} // namespace

double valueNumber(QStringView text)
{
    const auto span = numberSpan(text);
    if (!span)
        return 0.0;
    bool ok = false;
    const double value = text.mid(span->start, span->end - span->start).toDouble(&ok);
    return ok ? value : 0.0;
}

qint64 truncateToInteger(double value)
{
    constexpr double lowest = -9223372036854775808.0; // -2^63, exact
    // Casting a double outside the range of qint64 is undefined, so it is caught first. The upper
    // test uses 2^63 because 2^63 - 1 has no exact double.
    if (std::isnan(value) || value < lowest || value >= -lowest)
        return std::numeric_limits<qint64>::min();
    return qint64(std::trunc(value));
}

qint64 valueInteger(QStringView text)
{
    const auto span = numberSpan(text);
    if (!span)
        return 0;
    const QStringView number = text.mid(span->start, span->end - span->start);
    // A double would lose the last digit of 9007199254740993, so whole numbers are converted
    // directly. One too long for that falls through to the double and ends as the lowest qint64;
    // "12.9" also goes that way and gives 12.
    if (span->whole) {
        bool ok = false;
        const qlonglong exact = number.toLongLong(&ok);
        if (ok)
            return exact;
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    return ok ? truncateToInteger(value) : 0;
}

std::optional<QString> directValue(QStringView text, QStringView keyText)
{
    const qsizetype hit = findKeyText(text, keyText);
    if (hit < 0)
        return std::nullopt;
    // Nothing is trimmed: a blank that is not part of keyText leads the result, and the number
    // readers skip it.
    const qsizetype start = hit + keyText.size();
    const qsizetype angle = text.indexOf(QLatin1Char('<'), start);
    if (angle < 0)
        return QString();
    return text.mid(start, angle - start).toString();
}

bool isPlainPresetName(const QString& name)
{
    // Only the whole names "." and ".." are refused. "a..b" passes, since dots without a separator
    // cannot lead to another folder.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() == 0)
            return false;
    }
    return true;
}

bool isPlainFileExtension(const QString& extension)
{
    const QStringView rest = extension.startsWith(QLatin1Char('.')) ? QStringView(extension).mid(1) : extension;
    // A lone dot is refused although the empty extension passes. Only the leading dot is taken
    // off, so ".tar.gz" fails at its second dot.
    if (extension.startsWith(QLatin1Char('.')) && rest.isEmpty())
        return false;
    for (const QChar c : rest) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('_') && c != QLatin1Char('-') && c != QLatin1Char('+'))
            return false;
    }
    return true;
}

QString presetFileNameForSave(const QString& name)
{
    QString clean;
    clean.reserve(name.size());
    for (const QChar c : name) {
        if (c == QLatin1Char(':') || c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 32
            || c.unicode() == 127)
            continue;
        clean += c;
    }
    // The check must follow the dropping, which can itself produce a refused name: ".:." becomes
    // "..". Different names can also meet in one file, as "A:B" and "AB" both give "AB.prf".
    if (!isPlainPresetName(clean))
        return QString();
    return clean + QStringLiteral(".prf");
}

QString presetPathText(const File& file)
{
    return file ? file->nativePath() : QString();
}

File fileFromPresetPath(const QString& path)
{
    // A relative path would depend on the working directory at the time of reading.
    if (path.isEmpty() || path.contains(QChar(0)) || !QDir::isAbsolutePath(path))
        return nullptr;
    return makeFile(path);
}

} // namespace kestrova::presets
