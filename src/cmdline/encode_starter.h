#pragma once

// The job starters: a waiting item gets its lines and becomes a job
// (engine/job.h) that the batch scheduler queues and runs. A start comes
// from the window that was clicked, as a start request. What the starters
// ask of the windows goes through cmdlineHost().

#include "cmdline/common/build_request.h"
#include "cmdline/common/cmdline_host.h"
#include "cmdline/common/cmdline_shared.h"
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

// The start of a normal encode, under way on the return (true) unless the
// program is ending: the item is queued at once and holds its place in the
// batch (engine/batch_scheduler.h's beginStart) while its source and the
// output's name are looked at beside the window, and the start goes on
// from their answer on a later turn (the window's thread never waits for
// a folder; one that has not answered within the look's bound is told on
// the row meanwhile). It closes the editors when the preferences say so,
// offers "Save As" when asked (not for an item a watch folder sent),
// builds its lines (in the mode "DASH" when the item asks for DASH
// output), shows the command-line editor when asked or when the request
// holds the Alt key, has the source and the earlier file under the
// output's name looked at beside the window, and queues the item's job
// (queueJob) with its own copy of the plan as built (and edited). A start
// that waits for the key frame its trim is decoded from
// (cmdline/common/key_frame_lookup.h), or for the look at what its Audio
// Merge joins (cmdline/common/merge_inputs.h), goes on once it is known. An item
// whose lines cannot be built (its output cannot be created, an unknown
// pass setting) is told in a message and is idle again; one a watch folder
// sent is marked failed and told to the watch folders instead
// (CmdlineHost::refuseWatchedStart); a source the trash took is not
// started. The DASH list is the one the host shows
// (cmdlineHost().dashRepresentations()) as the lines are built. An item
// whose start is under way is not started twice; one taken off the queue
// or out of the batch meanwhile starts nothing, and what its looks
// reserved is given back. `answered` (when given) is told, on a later turn,
// whether the start queued its job (never for a start that was not under
// way).
bool StartItemEncoding(const StartRequest& request, std::function<void(bool queued)> answered = {});

enum class StartOutcome { Queued, Cancelled, Refused };

// How a tool's start reaches the settings it builds with (the tool's own,
// kept apart from the item's, batch/tool_settings.h): runs `step` with them
// lent to the item, and leaves them there for the job when `forJob` and
// the step returns true; false when it ran no step (the tool holds no
// settings for the item now). Empty: each step runs on the item as it is.
using SettingsLend = std::function<bool(const std::function<bool()>& step, bool forJob)>;

// Makes the file a tool's line reads (cmdline/common/cmdline_shared.h):
// the file, or nullopt with the reason in *error (the start is refused
// with it).
using LineInputFileMaker = std::function<std::optional<LineInputFile>(QString* error)>;

// The start of a tool job of the kind `kind` that the scheduler runs on the
// request's item (a merge, a DVD, images to movie): closes the editors when
// the preferences say so, then as queueItemInMode.
bool startItemInMode(const StartRequest& request, const BuildRequest& build, JobKind kind,
                     std::function<void(StartOutcome)> answered, SettingsLend lend = {},
                     LineInputFileMaker prepare = {});
// prepareItemLines, then the item's job of the kind `kind` queued
// (queueJob) with the settings it was built with; `answered` is told
// Queued once it is.
bool queueItemInMode(const StartRequest& request, const BuildRequest& build, JobKind kind,
                     std::function<void(StartOutcome)> answered, SettingsLend lend = {},
                     LineInputFileMaker prepare = {});

// A tool's start, under way on the return (true) unless the program is
// ending or a start of the item is under way already (then nothing is
// answered). As a batch start, it holds the item's place in the batch, picks
// and reserves the output's name beside the window, builds the item's lines
// as `build` asks, shows the command-line editor when asked (Cancelled when
// the user quits it), has the source and the earlier file looked at beside
// the window, and has the file `prepare` makes written beside it too, with
// the one checked save (Refused with its message when it cannot be made or
// written). A line that cannot be built is Refused with a
// message; the item stays as it was. A folder that has not answered within
// the look's bound is told on the row meanwhile. `answered` is told the
// outcome on a later turn: Queued means the item's plan is ready for its
// job; a start stopped or taken out of the batch meanwhile is Cancelled,
// and what its looks reserved is given back. With `queue`, the tool's job
// is queued by it as the lines are ready, with the settings lent to the
// item for the job (false: none was, and the start is Refused); without
// it, nothing is queued, and the name the lines reserved is given back
// (the tool's own job writes files of its own).
bool prepareItemLines(const StartRequest& request, const BuildRequest& build,
                      std::function<void(StartOutcome)> answered, SettingsLend lend = {},
                      LineInputFileMaker prepare = {}, std::function<bool(const BatchItemPtr& item)> queue = {});

// A new run of the job's item: nothing of its previous one is shown any
// longer (progress, figures, failure, console text), the item counts as
// converted only once this run has succeeded; the job is queued with the
// batch scheduler, and the windows show it (counts, its row, the busy page).
void queueJob(Job job);

// The "Save As" step: proposes the item's output file (or the default one)
// and stores the user's choice as its output file. Never fails.
void AskOutputFileName(BatchItemPtr item);

} // namespace kestrova
