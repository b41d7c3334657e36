/*
 * Converts between stored text, numbers and the tokens of a command line. The calls share no
 * changing state, so their order is free. Numbers that go onto a line pass through numText,
 * outside paths through pathArg's quoting, and the readers at the end test the whole text against
 * a pattern before they convert it.
 */
#include "cmdline/common/text_rules.h"

#include "batch/time_helpers.h"
#include "ffmpeg/ffmpeg_args.h"
#include "platform/command_text.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>

namespace kestrova::cmdtext {

bool contains(const QString& text, const QString& part)
{
    return text.contains(part, Qt::CaseInsensitive);
}

qsizetype position(const QString& text, const QString& part)
{
    // The + 1 turns indexOf's -1 into 0 for "absent": "-b" in "a -B" is at index 2 and gives 3.
    return text.indexOf(part, 0, Qt::CaseInsensitive) + 1;
}

QString replaceFirst(const QString& text, const QString& what, const QString& with)
{
    // An empty text is found at index 0, so without this `with` would be put in front of the text.
    if (what.isEmpty())
        return text;
    const qsizetype at = text.indexOf(what, 0, Qt::CaseInsensitive);
    if (at < 0)
        return text;
    QString out = text;
    out.replace(at, what.size(), with);
    return out;
}

QString removeFirst(const QString& text, const QString& what)
{
    return replaceFirst(text, what, QString());
}

QString intText(qint64 value)
{
    return QString::number(value);
}

QString numText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return QStringLiteral("0");
    if (value == 0)
        return QStringLiteral("0");
    // Below 9.0e15 a whole double fits a qint64 exactly, so the cast loses nothing.
    if (value == std::trunc(value) && std::fabs(value) < 9.0e15)
        return QString::number(qint64(value));
    // Without a precision, to_chars writes the fewest digits that read back as the same double.
    // The fixed form rules out an exponent, and the buffer has room for the 309 digits of the
    // largest double.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return QString::number(value, 'f', 6);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

double number(const QString& text)
{
    return leadingNumber(text);
}

std::optional<RateParts> rateParts(const QString& rate)
{
    // "24000/1001" splits into 24000 and 1001, about 23.976 a second; without a slash the
    // denominator stays 1.
    const qsizetype slash = rate.indexOf(QLatin1Char('/'));
    RateParts parts;
    parts.numerator = number(slash < 0 ? rate : rate.left(slash));
    parts.denominator = slash < 0 ? 1.0 : number(rate.mid(slash + 1));
    // Written as a negated comparison so that a NaN part is refused along with zero and negative
    // ones.
    if (!(parts.numerator > 0) || !(parts.denominator > 0))
        return std::nullopt;
    return parts;
}

QString lineAt(const QString& text, qint64 n)
{
    if (n < 1)
        return QString();
    // Each pass steps over one CR LF, so field 3 needs two of them; a lone LF does not end a
    // field.
    qsizetype start = 0;
    for (qint64 i = 1; i < n; ++i) {
        const qsizetype end = text.indexOf(QLatin1String("\r\n"), start);
        if (end < 0)
            return QString();
        start = end + 2;
    }
    const qsizetype end = text.indexOf(QLatin1String("\r\n"), start);
    return end < 0 ? text.mid(start) : text.mid(start, end - start);
}

QString argText(const QString& value)
{
    bool plain = !value.isEmpty();
    for (const QChar c : value) {
        // isSpace covers tabs, line breaks and Unicode spaces too, so these also lead to quoting.
        if (c.isSpace() || c == u'"') {
            plain = false;
            break;
        }
    }
    return plain ? value : platform::quoteArg(value);
}

QString pathArg(const File& file)
{
    return platform::quoteArg(requireObject(file, "no file for the command line").nativePath());
}

QString pathArg(const QString& path)
{
    return platform::quoteArg(path);
}

QString inputArg(const File& file)
{
    return inputArg(requireObject(file, "no file for the command line").nativePath());
}

QString inputArg(const QString& path)
{
    // ffmpeg applies input options to the next -i, so the literal-input text has to stand before
    // it.
    return ffmpeg::literalInputText(path) + QLatin1String(" -i ") + pathArg(path);
}

QString rateToken(const QString& text, const QString& defaultUnit)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    const qsizetype start = i;
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    bool digits = false;
    while (i < n && text[i] >= u'0' && text[i] <= u'9') {
        ++i;
        digits = true;
    }
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && text[i] >= u'0' && text[i] <= u'9') {
            ++i;
            digits = true;
        }
    }
    // A sign or a point alone moves `i` forward but is no number; only a digit counts.
    if (!digits)
        return QString();
    // Going through numText normalizes the number: "+06.50M" becomes "6.5M".
    const QString value = numText(text.mid(start, i - start).toDouble());
    if (i < n) {
        const QChar unit = text[i];
        if (unit == u'k' || unit == u'K')
            return value + QLatin1Char('k');
        // Upper case matters here: ffmpeg reads a small m as milli, not mega.
        if (unit == u'm' || unit == u'M' || unit == u'g' || unit == u'G')
            return value + unit.toUpper();
    }
    return value + defaultUnit;
}

bool isNameToken(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        // Compared by ASCII range, since QChar's letter test would let accented letters through.
        const char16_t u = c.unicode();
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_'
            || u == u'.' || u == u'+' || u == u'-';
        if (!ok)
            return false;
    }
    return true;
}

QString escapeOptionValue(const QString& value)
{
    QString out;
    out.reserve(value.size() + 8);
    for (const QChar c : value) {
        // One pass over the source characters keeps added backslashes from being escaped again:
        // C:\x becomes C\:\\x. Commas and semicolons, which matter to a filter graph, are left
        // alone.
        if (c == u'\\' || c == u'\'' || c == u':')
            out += u'\\';
        out += c;
    }
    return out;
}

bool plainInteger(const QString& text, qint64* value)
{
    // At most 18 digits stay below the qint64 limit of about 9.2e18, so the conversion cannot
    // overflow. On a mismatch `value` is left untouched.
    static const QRegularExpression form(QStringLiteral("^\\s*[-+]?\\d{1,18}\\s*$"));
    if (!form.match(text).hasMatch())
        return false;
    if (value)
        *value = text.trimmed().toLongLong();
    return true;
}

bool plainNumber(const QString& text, double* value)
{
    // Takes "5." and ".5", but not a lone point, "1e3" or "inf".
    static const QRegularExpression form(QStringLiteral("^\\s*[-+]?(\\d{1,18}(\\.\\d{0,18})?|\\.\\d{1,18})\\s*$"));
    if (!form.match(text).hasMatch())
        return false;
    if (value)
        *value = text.trimmed().toDouble();
    return true;
}

QString durationText(const QString& text)
{
    // The pattern allows no blanks, hence the match on the trimmed text. "90", ".5" and
    // "1:02:03.5" pass; "+5" and "1e3" give an empty text.
    static const QRegularExpression form(
        QStringLiteral("^-?(\\d{1,18}(\\.\\d{1,18})?|\\.\\d{1,18}|(\\d{1,9}:)?\\d{1,2}:\\d{1,2}(\\.\\d{1,18})?)$"));
    const QString trimmed = text.trimmed();
    return form.match(trimmed).hasMatch() ? trimmed : QString();
}

} // namespace kestrova::cmdtext
