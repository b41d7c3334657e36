#pragma once

#include <QProcess>
#include <QString>

namespace kestrova::platform {

// The system's null device, for outputs that are thrown away ("-f null" style
// runs, first passes of two-pass encodes).
inline QString nullDevice()
{
    return QProcess::nullDevice();
}

} // namespace kestrova::platform
