#pragma once

// The checksum of a file, for comparing an ffmpeg executable with the one
// its maker published.

#include "records/records_fwd.h"

#include <QString>

namespace kestrova {

// The algorithm names of the checksum choice, by row: 0 "SHA1", 1 "SHA256",
// 2 "SHA512", 3 "MD5"; any other row gives an empty name.
QString checksumAlgorithmForRow(qint64 row);

// The checksum choice, kept here with the other ffmpeg choices: the row of
// the manager's "FFmpeg SHA/MD5 Check" pop-up (1, "SHA256", at start-up).
// The add window checksums with it too, whether or not the manager exists.
qint64 chosenChecksumRow();
void chooseChecksumRow(qint64 row);
QString chosenChecksumAlgorithm(); // checksumAlgorithmForRow(chosenChecksumRow())

// The file's checksum in the form the windows show after their label: a line
// feed, then the digest in lower-case hexadecimal. An empty name means SHA1.
// "Error" when the file cannot be read or the name is not one of the four;
// an empty text when no file is given. Reads the file in pieces.
QString GetFileChecksum(const QString& algorithm, const File& file);

} // namespace kestrova
