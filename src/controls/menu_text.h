#pragma once

#include <QString>

namespace kestrova {

// The text of a menu entry for a name: "&" is shown as itself, not taken as
// the mark of a shortcut key ("Rock & Roll" shows as "Rock & Roll").
inline QString menuEntryText(const QString& name)
{
    QString text = name;
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace kestrova
