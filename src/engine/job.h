#pragma once

// A job: one piece of work the batch scheduler runs on an item. Its
// starter (cmdline/encode_starter.h, the tools' starters) makes it from a
// start request and hands it to the scheduler, which queues it, starts it
// in the batch's order within the job limit, and keeps it until it has
// ended. A job carries everything it runs on: its item's handle, its own
// copy of the item's line plan (the editor may have changed the item's;
// the job runs the copy it was given), its kind with that kind's own
// inputs, fixed when the job was set up, and what its output is expected
// to hold, made from that plan and the item's source facts as the job is
// queued, so that the output check judges against what was asked. Nothing
// of a job is read again from the batch list while it runs: rows removed
// or added meanwhile change nothing it writes (a removed item's records
// stay alive through its handle).

#include "check/output_expectation.h"
#include "engine/row_run_state.h"
#include "records/line_plan.h"
#include "records/records_fwd.h"

#include <QString>

#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace kestrova {

// The outside player a preview plays its clip in.
enum class PreviewPlayer { FFplay, Vlc };

namespace jobs {

// The item's own encode: one pass or several (the plan's pass lines), its
// DASH packaging, a watched file's.
struct Encode {};

// The items merged into the job item's output (the first of them carries
// the job), in their order in the batch when the merge was set up.
struct Merge {
    std::vector<BatchItemPtr> items;
};

// A DVD and its image: each source item encoded into a VOB file with the
// job's line, in order, the files authored and made into `image`.
struct Disc {
    QString standard; // "pal" or "ntsc"
    QString aspect;   // "16:9", "4:3", "Full Resolution", "2.35:1"
    QString chapters; // "", "1", "2", "3"
    File image;
    std::vector<BatchItemPtr> sources;
    bool removeVOBs = true;
};

// A short part of the item encoded into a clip and played.
struct Preview {
    PreviewPlayer player = PreviewPlayer::FFplay;
};

// A numbered image sequence encoded into a movie; its progress counts the
// images up to `lastImage`.
struct ImagesToMovie {
    qint64 lastImage = 100;
};

// The frames of the item's source written as numbered images beside
// `imagesFile` (the job's own name, never the item's output file).
struct MovieToImages {
    QString options;
    QString extension;
    File imagesFile;
};

} // namespace jobs

using JobKind =
    std::variant<jobs::Encode, jobs::Merge, jobs::Disc, jobs::Preview, jobs::ImagesToMovie, jobs::MovieToImages>;

struct Job {
    Job(BatchItemPtr jobItem, LinePlan jobPlan, JobKind jobKind)
        : item(std::move(jobItem)), plan(std::move(jobPlan)), kind(std::move(jobKind))
    {}

    BatchItemPtr item;
    LinePlan plan;
    JobKind kind;
    // What the output is expected to hold (check/output_expectation.h):
    // the plan's line that writes it over the item's source, made when the
    // job is queued; the output check judges against it.
    engine::OutputExpectation expected;
    // What the item's row showed of its own run before a job that stands
    // for the batch took the item (kept by the scheduler as it queues the
    // job): the job gives it back as it ends or leaves the queue.
    std::optional<engine::RowRunState> rowBefore;
    // A red row's run again, writing over the output its last run failed
    // with and left for the user (kept by the scheduler as it queues the
    // job): that row, given back when the run is stopped or leaves the
    // queue, its output back in its place as it was.
    std::optional<engine::RowRunState> failedRunBefore;

    template <class Kind>
    bool is() const
    {
        return std::holds_alternative<Kind>(kind);
    }
    template <class Kind>
    const Kind* as() const
    {
        return std::get_if<Kind>(&kind);
    }
    // A job over many items (a merge, a disc, a movie of images) stands
    // for the whole batch in the windows.
    bool standsForBatch() const { return is<jobs::Merge>() || is<jobs::Disc>() || is<jobs::ImagesToMovie>(); }
    // The output is the item's own source converted, the one job whose
    // source the trash may take after it: a merge, a disc and a movie of
    // images are made of many sources, a sequence's first image among them.
    bool convertsItsSource() const { return is<jobs::Encode>(); }
    // A preview plays beside the batch: it starts at once, whatever the
    // job limit, and holds no place among the running jobs.
    bool holdsPlace() const { return !is<jobs::Preview>(); }
    // The items the job reads its sources from: a merge's and a disc's own,
    // else its item alone.
    std::vector<BatchItemPtr> inputItems() const;
};

namespace engine {

// Why a job must not start on the item's source: it is no longer a regular
// file (a named pipe, a device, a socket or a folder put in its place since
// it was added), by the import's own rule, or a link that leads to no file
// (to nothing, or back to itself). nullopt for a regular file, and for one
// that is not there (ffmpeg then says so).
std::optional<QString> sourceRefusal(const BatchItem& item);
// The same for every item the job reads (Job::inputItems).
std::optional<QString> jobSourceRefusal(const Job& job);
// Why a job made of many sources (a merge, a disc) must not start: one of
// them went away since its row was added (the trash took it after its
// encode, or the user moved it), named with its batch item's number;
// nullopt when all are there, and for every other job (ffmpeg names a
// missing source itself).
std::optional<QString> goneSourceRefusal(const Job& job);

// The same questions as values, to be answered beside the window (each
// looks at the files on any thread): the source at `path`, and the sources
// of a job as it is set up.
std::optional<QString> sourceRefusalOf(const QString& path);
struct JobSources {
    std::vector<QString> paths; // empty for an item without a source
    bool disc = false;
    bool merge = false;
};
JobSources jobSourcesOf(const Job& job);
// goneSourceRefusal, then jobSourceRefusal, of the sources.
std::optional<QString> sourcesRefusal(const JobSources& sources);

// The words of a start refused before any ffmpeg ran, whichever look
// found the cause: the start's own or the job's as it began.
QString startRefusedText();

} // namespace engine

} // namespace kestrova
