#pragma once

// The fontconfig configuration that ffmpeg's subtitle renderer reads for
// burned-in text: the system's own configuration, a cache folder of our
// own and the classic font family names mapped to the usual fonts.

#include <QString>

namespace kestrova {

// The whole file: 62 lines, each ended by CR LF.
QString fontconfigFileText();

// Writes it at engine::fontconfigFilePath(), replacing the file there in one
// step. False with the reason in *error when it could not be written.
bool WriteFontconfigFile(QString* error);

} // namespace kestrova
