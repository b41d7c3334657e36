#pragma once

// The rows of the ffmpeg option search, in their fixed order (172 rows).

#include <QStringList>

namespace kestrova {

const QStringList& optionSearchRows();

} // namespace kestrova
