#pragma once

// The statistics files of a multi-pass encode. A multi-pass line tells
// ffmpeg (with -passlogfile) to write them under a prefix in the private
// work folder, named after the output's whole path; ffmpeg adds
// "-<stream>.log" (and x264 "-<stream>.log.mbtree"). The command-line
// builder writes the prefix, every ending of the job (done, failed or
// stopped) removes the files.

#include "records/record_types.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace kestrova::engine {

// The file part of the prefix for an output file name: "kestrova_" and the
// name's UTF-8 bytes in hexadecimal (two upper-case digits per byte) when
// that is at most 128 digits; for a longer name the digits of its first 32
// bytes, "_" and the SHA-1 of the whole name, so that the statistics file
// names stay far below the file-name limit and two names never share one.
QString passLogFileStem(const QString& outputName);

// The whole prefix: the private work folder, "/" and the file part of the
// output's whole path (so that outputs of one name in two folders never
// share one); the output's own folder when there is no work folder. Empty
// for a null file. It makes the work folder, in the per-user folder: beside
// the window.
QString passLogPrefix(const File& outputFile);
// The same in `workFolder`, the work folder as a look beside the window
// found it (empty: none could be made), touching no disk.
QString passLogPrefix(const File& outputFile, const QString& workFolder);

// The statistics file of an encoder that ffmpeg names none for (x264's of
// libx264rgb): the prefix and "-x264.log", a name of its own beside the
// stream's file that ffmpeg itself opens and empties.
QString x264StatsFile(const QString& prefix);

// True for the names of the statistics files written under `stem`:
// stem-N.log and stem-N.log.mbtree (N a stream number), stem-x264.log and
// its .mbtree. Files of other prefixes, even ones that begin with the same
// text, do not count.
bool isPassLogFileName(const QString& fileName, const QString& stem);

// Deletes the statistics files of the output under its prefix, the .mbtree
// files first; returns how many were deleted. With `writtenBefore`, a file
// last written at or after it is left alone: a later run of the same
// output (started while this removal waited on its folder) is writing it.
// It touches the work folder: beside the window.
int removePassLogFiles(const File& outputFile, const std::optional<QDateTime>& writtenBefore = std::nullopt);

} // namespace kestrova::engine
