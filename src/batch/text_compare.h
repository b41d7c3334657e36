#pragma once

#include <QString>

namespace kestrova {

// Codec names, types, list rows and keywords are compared without regard to
// letter case ("PassThru" and "Passthru" are the same codec).
inline bool sameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

inline bool isPassThru(const QString& codec)
{
    return sameText(codec, QStringLiteral("PassThru"));
}

} // namespace kestrova
