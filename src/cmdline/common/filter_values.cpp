/*
 * Turns stored filter settings into text for an ffmpeg filter graph, or stops the build when a
 * setting cannot be written. Drawn text, paths and timestamp expressions end in graphValue() for
 * escaping; the checked forms are compared with a pattern or a range and returned unescaped. A
 * value that fails its check reaches refuse(), which throws, so the caller gets no partial text.
 */
#include "cmdline/common/filter_values.h"

#include "cmdline/common/output_naming.h"
#include "cmdline/common/text_rules.h"
#include "engine/markers.h"

#include <QRegularExpression>

namespace kestrova::filtertext {

QString graphValue(const QString& value)
{
    return engine::escapeFilterValue(value);
}

QString drawtextValue(const QString& text)
{
    QString expansion;
    expansion.reserve(text.size() + 4);
    // Goes through the text once, so an added backslash is not escaped again here: "50%" becomes
    // "50\%" before graphValue() does its part.
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%')
            expansion += u'\\';
        expansion += c;
    }
    return graphValue(expansion);
}

QString expressionValue(const QString& text)
{
    // In "0.25*PTS  [Time Lapse x4]" the bracket is at index 10; the ten characters before it trim
    // to "0.25*PTS".
    const qsizetype bracket = text.indexOf(QLatin1Char('['));
    return graphValue((bracket < 0 ? text : text.left(bracket)).trimmed());
}

QString pathValue(const File& file)
{
    return graphValue(requireObject(file, "no file for the filter").nativePath());
}

QString divided(qint64 value, double divisor)
{
    return cmdtext::numText(double(value) / divisor);
}

QString hexColour(Color colour)
{
    return QStringLiteral("%1").arg(colour.rgb(), 6, 16, QLatin1Char('0')).toUpper();
}

void refuse(const char* kind, const QString& reason)
{
    // Both texts go into one arg() call because the reason can quote user text: a "%1" inside it
    // stays as it is, where a chained arg() would replace it.
    throw CommandLineBuildError(QStringLiteral("The \"%1\" filter cannot be written: %2 Change it in the filter "
                                               "settings of this item.")
                                    .arg(QLatin1String(kind), reason));
}

namespace {

[[noreturn]] void refuseValue(const char* kind, const char* field, const QString& text, const char* what)
{
    refuse(kind, QStringLiteral("its %1 value \"%2\" is not %3.").arg(QLatin1String(field), text, QLatin1String(what)));
}

QString checked(const QString& text, const QRegularExpression& form, const char* kind, const char* field,
                const char* what)
{
    QString value = text.trimmed();
    // Each form passed in carries its own ^ and $, since match() accepts a fit anywhere in the
    // text. The message quotes the text before trimming.
    if (!form.match(value).hasMatch())
        refuseValue(kind, field, text, what);
    return value;
}

} // namespace

QString checkedNumber(const QString& text, const char* kind, const char* field, Sign sign)
{
    QString value = text.trimmed();
    if (!cmdtext::plainNumber(value))
        refuseValue(kind, field, text, "a number");
    if (sign == Sign::NotNegative && value.startsWith(QLatin1Char('-')))
        refuseValue(kind, field, text, "a number of 0 or more");
    return value;
}

QString checkedRange(qint64 value, qint64 low, qint64 high, const char* kind, const char* field, bool odd)
{
    // Both limits are allowed values. With limits 3 to 23 and odd set, 4 is refused and 5 is
    // returned; negative odd numbers pass too, their remainder being -1.
    if (value < low || value > high || (odd && value % 2 == 0))
        refuse(kind,
               QStringLiteral("its %1 value %2 is not %3 from %4 to %5.")
                   .arg(QLatin1String(field), QString::number(value),
                        odd ? QStringLiteral("an odd number") : QStringLiteral("a number"), QString::number(low),
                        QString::number(high)));
    return QString::number(value);
}

QString checkedDigits(const QString& text, const char* kind, const char* field)
{
    static const QRegularExpression form(QStringLiteral("^\\d+$"));
    return checked(text, form, kind, field, "a row of digits");
}

QString checkedRatio(const QString& text, const char* kind, const char* field)
{
    static const QRegularExpression form(QStringLiteral("^(\\d+(?:\\.\\d+)?)\\s*[:/]\\s*(\\d+(?:\\.\\d+)?)$"));
    const QString value = checked(text, form, kind, field, "a ratio of two numbers such as 16:9");
    // Matches a second time for the captures, which checked() does not return: "16 : 9" gives "16"
    // and "9", joined as "16/9".
    const auto match = form.match(value);
    return match.captured(1) + QLatin1Char('/') + match.captured(2);
}

QString checkedName(const QString& text, const char* kind, const char* field)
{
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_.+-]+$"));
    return checked(text, form, kind, field, "a name of letters and digits");
}

QString checkedDelay(const QString& text, const char* kind, const char* field)
{
    // Letter case counts, since "s" and "S" are different units; "MS" is refused.
    static const QRegularExpression form(QStringLiteral("^\\d+(\\.\\d+)?(ms|s|S)?$"));
    return checked(text, form, kind, field, "a delay such as 500, 500ms, 1.5s or 2400S");
}

QString checkedTimecode(const QString& text, const char* kind, const char* field)
{
    static const QRegularExpression form(QStringLiteral("^\\d{2}:\\d{2}:\\d{2}[:;]\\d{2}$"));
    return checked(text, form, kind, field, "a timecode such as 09:57:00:00 or 09:57:00;00");
}

QString checkedExpression(const QString& text, const char* kind, const char* field)
{
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_ .,()+*/^-]*$"));
    // The length is tested first, so an overlong text is not run through the pattern. The message
    // quotes at most 64 characters; an accepted text is returned untrimmed.
    if (text.size() > 512 || !form.match(text).hasMatch())
        refuseValue(kind, field, text.size() > 64 ? text.left(64) + QStringLiteral("...") : text,
                    "an expression of names, numbers and + - * / ^ ( ) ,");
    return text;
}

} // namespace kestrova::filtertext
