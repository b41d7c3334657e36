#pragma once

// The assembler of an item's ffmpeg lines. A line holds only ffmpeg's
// arguments as command text (no program name); the engine splits it with
// platform::splitCommandLine and runs it after the chosen executable.

#include "cmdline/common/build_request.h"
#include "records/records.h"

#include <QString>
#include <vector>

namespace kestrova {

// Builds the lines of the item as `request` asks (its mode, with
// the settings of that mode's window) and stores them in
// the item (encode_FFmpegCommandLine and the two pass lines, or the DASH
// line and file list), with its output file (reserved on disk) and status
// texts. One build at a time: a build that starts while another runs is
// refused. CommandLineBuildError for what the user must be told (an output
// that cannot be created, a pass setting outside 0 to 2, an empty DASH list);
// other errors of the records (NilObjectException, OutOfBoundsException)
// pass through. Returns true when lines were stored. The part builders work
// on one CommandLineBuild of the item (command_line_build.h).
bool BuildFFmpegCommandLine(const BatchItemPtr& item, const BuildRequest& request = {});

// True while a build runs.
bool CommandLineBuildRunning();

// The concat list of the stream-copy merge: one "file '...'" line per batch
// item in list order, every "'" of a path written as '\''. Empty, with a
// message in *error, when a source name holds a line break.
QString ConcatListText(QString* error);
// Writes it to ConcatListFilePath(); false with a message in *error.
bool WriteConcatListFile(QString* error);

} // namespace kestrova
