#pragma once

// The start of a normal encode: a waiting item gets its lines and becomes a
// queued job of the batch, which the main window's scheduler then runs. What
// it asks of the windows goes through cmdlineHost().

#include "cmdline/common/build_request.h"
#include "cmdline/common/cmdline_host.h"
#include "records/records_fwd.h"

#include <functional>

namespace kestrova {

// Starts the item: closes the editors when the preferences say so,
// offers "Save As" when asked (not for an item a watch folder sent), builds
// its lines (in the mode "DASH" when the item asks for DASH output), shows
// the command-line editor when asked or when Alt was held at Start, then
// queues the item (status 1), empties its console text and wakes the
// scheduler. An item whose lines cannot be built (its output cannot be
// created, an unknown pass setting) is told in a message and stays as it
// was; one a watch folder sent is marked failed and told to the watch
// folders instead (CmdlineHost::refuseWatchedStart). The DASH list is the one the host shows
// (cmdlineHost().dashRepresentations()) at this moment. Returns true when
// the item was queued.
bool StartItemEncoding(BatchItemPtr item);

enum class StartOutcome { Queued, Cancelled, Refused };

// The start of a tool job that the scheduler runs on an item (a merge):
// closes the editors when the preferences say so, then as QueueItemInMode.
StartOutcome startItemInMode(BatchItemPtr item, const BuildRequest& request,
                             const std::function<bool(QString* error)>& prepare = {});
// Builds the item's lines as `request` asks, shows the command-line editor when
// asked (Cancelled when the user quits it), runs `prepare` (a file the
// line reads; Refused with its message when it fails), then queues the
// item and wakes the scheduler. A line that cannot be built is Refused
// with a message; the item stays as it was.
StartOutcome queueItemInMode(BatchItemPtr item, const BuildRequest& request,
                             const std::function<bool(QString* error)>& prepare = {});

// The first steps of QueueItemInMode, for a tool job that starts its own
// controller: the lines, the editor and `prepare`; Queued means ready to
// start (nothing is queued).
StartOutcome prepareItemLines(BatchItemPtr item, const BuildRequest& request,
                              const std::function<bool(QString* error)>& prepare = {});

// The "Save As" step: proposes the item's output file (or the default one)
// and stores the user's choice as its output file. Never fails.
void AskOutputFileName(BatchItemPtr item);

} // namespace kestrova
