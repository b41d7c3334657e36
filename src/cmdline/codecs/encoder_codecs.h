#pragma once

#include <QString>

namespace kestrova {

// ffmpeg's name of the codec that the encoder named `encoder` writes
// ("libx264" gives "h264", "aac" gives "aac"); empty for a stream copy
// ("copy") and for an encoder not known here.
QString codecOfEncoder(const QString& encoder);

} // namespace kestrova
