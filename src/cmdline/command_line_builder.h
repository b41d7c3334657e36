#pragma once

// The assembler of an item's ffmpeg lines. A line holds only ffmpeg's
// arguments as command text (no program name); the engine splits it with
// platform::splitCommandLine and runs it after the chosen executable.

#include "cmdline/common/build_request.h"
#include "cmdline/common/cmdline_shared.h"
#include "records/line_plan.h"
#include "records/records_fwd.h"

#include <QString>

#include <optional>
#include <vector>

namespace kestrova {

// Builds the lines of the item as `request` asks (its mode, with the
// settings of that mode's window): the plan of its job (records/line_plan.h),
// made in a working copy of the item with the choices its encoders do not
// take mended there, so that none of the item's records is written. The
// item keeps only what names its output: the output file (reserved on
// disk, and a preview's), the name it was numbered from and the name
// template used. One build at a time: a build that starts while another
// runs is refused. CommandLineBuildError for what the user must be told (an
// output that cannot be created, a pass setting outside 0 to 2, an empty
// DASH list); other errors of the records (NilObjectException,
// OutOfBoundsException) pass through. The part builders work on one
// CommandLineBuild of the copy (command_line_build.h).
LinePlan buildLinePlan(const BatchItemPtr& item, const BuildRequest& request = {});

// The part of the item's plan that its video and audio codec options make
// (the options' values in `written`, their status texts and the notes of
// the mends), built as its start builds them from a working copy with the
// mends applied: nothing is reserved, run or stored. The row's summary and
// the side panel show it. CommandLineBuildError for a choice the start
// refuses.
LinePlan codecLinePlan(const BatchItem& item);

// BuildLinePlan, its plan kept as the item's (BatchItem::plan), which the
// item's job runs and the command-line editor edits. Returns true when the
// plan was stored.
bool BuildFFmpegCommandLine(const BatchItemPtr& item, const BuildRequest& request = {});

// True while a build runs.
bool commandLineBuildRunning();

// The concat list of the stream-copy merge: one "file '...'" line per
// merged item in order, every "'" of a path written as '\''. Empty, with a
// message in *error, when a source name holds a line break.
QString concatListText(const std::vector<BatchItemPtr>& items, QString* error);
// The list as the file at `path` the merge's line reads (the names as
// their bytes: the concat reader opens what the list says); nullopt, with
// the message in *error, where the text is refused.
std::optional<LineInputFile> concatListFile(const std::vector<BatchItemPtr>& items, const QString& path,
                                            QString* error);

} // namespace kestrova
