#pragma once

// Reading a whole file that has a size limit (settings, presets, lists).

#include <QByteArray>
#include <QIODevice>

namespace kestrova::platform {

// Up to `limit` bytes from the device's position to its end. The array is
// sized by what the device holds, not by the limit (a read of "at most 16 MB"
// would otherwise reserve 16 MB and more for a file of a few kilobytes).
QByteArray readAtMost(QIODevice& device, qint64 limit);

} // namespace kestrova::platform
