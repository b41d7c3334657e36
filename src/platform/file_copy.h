#pragma once

// A copy of one open file's bytes into another, made by the system where it
// can (copy_file_range: no bytes pass through the program, and a file
// system that shares blocks shares them). Safe on any thread.

#include <QString>

#include <optional>

namespace kestrova::platform {

// Writes every byte of `from` into `to`, both from their start (whatever
// their positions), cuts `to` to that length and puts it on the disk
// (fsync). nullopt when all of it was copied, else the reason. Neither file
// is closed.
std::optional<QString> copyFileContents(int from, int to);

} // namespace kestrova::platform
