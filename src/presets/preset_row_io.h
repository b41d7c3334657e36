#pragma once

// Writing and reading the plain rows of the key tables: an integer, real or
// text as a value entry, a flag as the line of MakeBooleanKeyLine.

#include "prefs/key_lines.h"
#include "presets/preset_format.h"
#include "presets/preset_tables.h"

#include <stdexcept>
#include <type_traits>
#include <variant>

namespace kestrova::presets {

// The field a row names, as the type the caller expects (a table whose row
// kind and field type disagree fails loudly here; the tests walk every row).
template <class T, class R>
T& rowField(R& record, const KeyRow<R>& row)
{
    return record.*std::get<T R::*>(row.member);
}

template <class T, class R>
const T& rowField(const R& record, const KeyRow<R>& row)
{
    return record.*std::get<T R::*>(row.member);
}

// The entry of a plain row for the record; index is the record index text
// ("" for the advanced section).
template <class R>
QString plainRowEntry(const R& record, const KeyRow<R>& row, const QString& index)
{
    return std::visit(
        [&](auto member) -> QString {
            using T = std::remove_cvref_t<decltype(record.*member)>;
            const T& value = record.*member;
            if constexpr (std::is_same_v<T, qint64>)
                return valueEntry(row.key, index, integerText(value));
            else if constexpr (std::is_same_v<T, double>)
                return valueEntry(row.key, index, realText(value));
            else if constexpr (std::is_same_v<T, QString>)
                return valueEntry(row.key, index, value);
            else if constexpr (std::is_same_v<T, bool>)
                return MakeBooleanKeyLine(value, row.key, index);
            else
                throw std::logic_error("a file or colour row needs a rule of its own");
        },
        row.member);
}

// Reads a plain row: a value by its key text (key, index, one blank), a
// flag by "<key><index> 1". A missing key stores 0, the empty text or false.
template <class R>
void readPlainRow(QStringView text, R& record, const KeyRow<R>& row, const QString& index)
{
    std::visit(
        [&](auto member) {
            using T = std::remove_cvref_t<decltype(record.*member)>;
            T& field = record.*member;
            if constexpr (std::is_same_v<T, bool>) {
                field = TextHasKey(text, QString(row.key + index + QStringLiteral(" 1")));
            } else if constexpr (std::is_same_v<T, qint64> || std::is_same_v<T, double> || std::is_same_v<T, QString>) {
                const QString value = GetKeyValue(text, QString(row.key + index + QLatin1Char(' ')));
                if constexpr (std::is_same_v<T, qint64>)
                    field = valueInteger(value);
                else if constexpr (std::is_same_v<T, double>)
                    field = valueNumber(value);
                else
                    field = value;
            } else {
                throw std::logic_error("a file or colour row needs a rule of its own");
            }
        },
        row.member);
}

// A path that a preset entry can hold and give back whole: no "<" (which
// ends a value) and no line break.
inline bool pathFitsPreset(const QString& path)
{
    return !path.isEmpty() && !path.contains(QLatin1Char('<')) && !path.contains(QChar(10))
        && !path.contains(QChar(13));
}

// Most records a count entry of a preset can create: a damaged count must
// not make the loader build millions of records.
inline constexpr qint64 MaxPresetRecords = 256;

} // namespace kestrova::presets
