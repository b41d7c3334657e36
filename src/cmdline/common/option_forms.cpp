/*
 * Tests a text against the rule of its form. The result stays empty until a case accepts the text,
 * so each refusal ends in the one throw at the end.
 */
#include "cmdline/common/option_forms.h"

#include "cmdline/common/output_naming.h"
#include "cmdline/common/text_rules.h"

#include <QRegularExpression>

#include <optional>

namespace kestrova::optionform {

namespace {

// A match anywhere in the text counts, so a pattern without ^ and $ would accept a valid piece of
// a longer text.
bool matches(const QString& text, const char* pattern)
{
    return QRegularExpression(QLatin1String(pattern)).match(text).hasMatch();
}

const char* formName(Form form)
{
    switch (form) {
    case Form::Number:
        return "a number of 0 or more";
    case Form::WholeNumber:
        return "a whole number";
    case Form::Target:
        return "a target such as pal-dvd or ntsc-vcd";
    case Form::Fourcc:
        return "a FOURCC of up to four letters or digits";
    case Form::Brand:
        return "a brand of up to four letters or digits";
    }
    return "";
}

} // namespace

QString checked(const QString& text, Form form, const char* option, const char* setting)
{
    const QString trimmed = text.trimmed();
    std::optional<QString> written;
    switch (form) {
    case Form::Number:
        // The sign is tested apart, so "-1" is refused, and "-0" too.
        if (cmdtext::plainNumber(trimmed) && !trimmed.startsWith(QLatin1Char('-')))
            written = trimmed;
        break;
    case Form::WholeNumber:
        // Eighteen digits at most, so the value fits a signed 64-bit integer.
        if (matches(trimmed, "^\\d{1,18}$"))
            written = trimmed;
        break;
    case Form::Target:
        if (matches(trimmed, "^(?i)(pal|ntsc|film)-(vcd|svcd|dvd|dv|dv50)$"))
            written = trimmed;
        break;
    case Form::Fourcc:
        if (matches(text, "^([A-Za-z0-9_.]{1,4}|0x[0-9A-Fa-f]{1,8})$"))
            written = text;
        break;
    case Form::Brand:
        // Blanks belong to a brand, so "qt  " is returned untrimmed; the trimmed text only serves
        // to refuse blanks alone.
        if (!trimmed.isEmpty() && matches(text, "^[A-Za-z0-9 ]{1,4}$"))
            written = text;
        break;
    }
    if (written)
        return *written;
    const QString shown = text.size() > 64 ? text.left(64) + QStringLiteral("...") : text;
    // One arg call fills all four places at once, so a "%1" inside the user's value stays as
    // typed.
    throw CommandLineBuildError(
        QStringLiteral("The option %1 cannot be written: the value \"%2\" of \"%3\" is not "
                       "%4. Change it in the settings of this item.")
            .arg(QLatin1String(option), shown, QLatin1String(setting), QLatin1String(formName(form))));
}

} // namespace kestrova::optionform
