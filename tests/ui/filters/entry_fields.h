#pragma once

// Every field of a filter entry as text, for checking that an entry stayed
// as it was.

#include "records/filter_record.h"
#include "records/records_fwd.h"

#include <QColor>

#include <map>

namespace kestrova::test {

// Every field of an entry as text.
inline std::map<QString, QString> fieldsOf(const FilterObject& f)
{
    std::map<QString, QString> out;
    f.visitFields([&](const char* name, const auto& field) {
        using T = std::remove_cvref_t<decltype(field)>;
        QString text;
        if constexpr (std::is_same_v<T, qint64>)
            text = QString::number(field);
        else if constexpr (std::is_same_v<T, double>)
            text = QString::number(field, 'g', 17);
        else if constexpr (std::is_same_v<T, QString>)
            text = field;
        else if constexpr (std::is_same_v<T, bool>)
            text = field ? QStringLiteral("true") : QStringLiteral("false");
        else if constexpr (std::is_same_v<T, File>)
            text = field ? field->path() : QStringLiteral("(none)");
        else if constexpr (std::is_same_v<T, Color>)
            text = QColor(field.red(), field.green(), field.blue()).name();
        else
            return;
        out[QLatin1String(name)] = text;
    });
    return out;
}

} // namespace kestrova::test
