#pragma once

// The job starters: a waiting item gets its lines and becomes a job
// (engine/job.h) that the batch scheduler queues and runs. A start comes
// from the window that was clicked, as a start request. What the starters
// ask of the windows goes through cmdlineHost().

#include "cmdline/common/build_request.h"
#include "cmdline/common/cmdline_host.h"
#include "engine/job.h"
#include "records/records_fwd.h"

#include <functional>
#include <optional>

namespace kestrova {

// What a click asks a start for: the item, and whether the Alt key was held
// at that click (it opens the command-line editor before the start).
struct StartRequest {
    StartRequest(BatchItemPtr startItem, bool altKeyHeld = false) : item(std::move(startItem)), altKey(altKeyHeld) {}
    BatchItemPtr item;
    bool altKey = false;
};

// The start of a normal encode: closes the editors when the preferences
// say so, offers "Save As" when asked (not for an item a watch folder
// sent), builds its lines (in the mode "DASH" when the item asks for DASH
// output), shows the command-line editor when asked or when the request
// holds the Alt key, and returns the item's job: its kind, and its own
// copy of the plan as built (and edited). An item whose lines cannot be
// built (its output cannot be created, an unknown pass setting) is told
// in a message and stays as it was; one a watch folder sent is marked
// failed and told to the watch folders instead
// (CmdlineHost::refuseWatchedStart). The DASH list is the one the host
// shows (cmdlineHost().dashRepresentations()) at this moment. No job (and
// nothing queued) when the start was refused or cancelled.
// `sourceThere`: the source is where its row says, as the start's look
// beside the window found it (a source the trash took is not started).
std::optional<Job> encodeJobFor(const StartRequest& request, bool sourceThere);
// encodeJobFor, its job queued with the batch scheduler (queueJob). True
// when the item was queued, or when its start waits for the key frame its
// trim is decoded from (cmdline/common/key_frame_lookup.h): the start goes
// on once it is known, where the item is still in the batch and idle.
bool StartItemEncoding(const StartRequest& request);

enum class StartOutcome { Queued, Cancelled, Refused };

// The start of a tool job of the kind `kind` that the scheduler runs on the
// request's item (a merge, a DVD, images to movie): closes the editors when
// the preferences say so, then as queueItemInMode.
StartOutcome startItemInMode(const StartRequest& request, const BuildRequest& build, JobKind kind,
                             const std::function<bool(QString* error)>& prepare = {});
// prepareItemLines, then the item's job of the kind `kind` queued
// (queueJob).
StartOutcome queueItemInMode(const StartRequest& request, const BuildRequest& build, JobKind kind,
                             const std::function<bool(QString* error)>& prepare = {});

// Builds the item's lines as `build` asks, shows the command-line editor
// when asked (Cancelled when the user quits it), runs `prepare` (a file the
// line reads; Refused with its message when it fails). A line that cannot
// be built is Refused with a message; the item stays as it was. Queued
// means the item's plan is ready for its job (nothing is queued).
StartOutcome prepareItemLines(const StartRequest& request, const BuildRequest& build,
                              const std::function<bool(QString* error)>& prepare = {});

// A new run of the job's item: nothing of its previous one is shown any
// longer (progress, figures, failure, console text), the item counts as
// converted only once this run has succeeded; the job is queued with the
// batch scheduler, and the windows show it (counts, its row, the busy page).
void queueJob(Job job);

// The "Save As" step: proposes the item's output file (or the default one)
// and stores the user's choice as its output file. Never fails.
void AskOutputFileName(BatchItemPtr item);

} // namespace kestrova
