#pragma once

#include <QString>

namespace kestrova {

// Runs the MediaInfo tool on a file (the full listing when `full` is true)
// and opens a new window listing its report.
void ShowMediaInfo(const QString& path, bool full);

} // namespace kestrova
