#pragma once

// The batch scheduler: turns queued batch items into running jobs, at most
// as many at once as the preferences allow, in list order.
//
// A pass visits BatchItems from the first row on and starts the job of
// every queued item it meets while fewer jobs run than the limit; it then
// tells its host whether anything is queued or encoding (the window keeps
// its progress repaint and busy animation running while so). A job starter
// that has queued an item, and every job's ending, ask for a pass on the
// next turn of the event loop; once asked for the first time, a pass also
// comes on every beat of the program's one-second beat (engine/second_beat.h),
// for as long as the program runs, in the same wake-up as the running jobs'
// clocks. While no job's clock keeps the beat's time, each pass starts the
// beat's second again: the next pass comes a second after it. Passes never
// overlap (they all run on the main thread, none waits).
//
// The scheduler counts the jobs it started (MainEngine::countedByScheduler)
// until their last ffmpeg run has ended (jobLeftLane: the check of an
// output runs beside the next job) or, for a job without one, until their
// endings report to it (jobEnded). Everything runs on the main thread.

#include "records/records_fwd.h"

#include <memory>

namespace kestrova {

class MainEngine;

class BatchScheduler {
public:
    // Milliseconds from one periodic pass to the next.
    static constexpr int PeriodMs = 1000;

    // How many jobs may run at once: the row chosen in PrefMaxBatchThreads
    // (rows "1" to "8") plus one; no job without a chosen row.
    static qint64 jobLimit();
    // Jobs this scheduler started whose endings have not yet reported.
    qint64 runningJobs() const { return running_; }

    // A pass on the next turn of the event loop; several requests before it
    // runs make one pass. Arms the periodic pass.
    void requestPass();
    // One pass, as described above.
    void runPass();
    // Starts the job of `item` as a pass does (counted, the host told).
    std::shared_ptr<MainEngine> start(const BatchItemPtr& item);
    // A job's last ffmpeg run has ended (its output is still being
    // checked): a job this scheduler counted leaves the count, and once the
    // scheduler is armed a pass follows at once, which may start the next
    // queued item. The job's item stays busy until its ending.
    void jobLeftLane(MainEngine& job);
    // A job's ending: as jobLeftLane (a job that has left its lane already
    // leaves the count no second time).
    void jobEnded(MainEngine& job);

    // True once a pass was asked for: a pass comes every period.
    bool isArmed() const { return armed_; }
    // True while an asked-for pass has not yet run.
    bool passIsDue() const { return passDue_; }

    // Back to the program's first state: nothing counted, no pass armed or
    // due (the tests' and the benchmarks' fresh start).
    void reset();
    // Tests that stand for jobs started elsewhere set the count directly.
    void setRunningJobsForTesting(qint64 count) { running_ = count; }

private:
    void joinBeat();

    qint64 running_ = 0;
    bool armed_ = false;
    bool passDue_ = false;
    // A reset makes a pass posted before it void.
    quint64 generation_ = 0;
    // The scheduler's place on the beat, 0 while it has none.
    int beat_ = 0;
};

// The program's one batch scheduler.
BatchScheduler& batchScheduler();

// What the running jobs share with the windows that start them: the left
// pane's busy flag (a merge, ISO or image-sequence job holds it), the
// progress bar's maximum of the merge and ISO windows, and whether Alt was
// held when the encoding was started (it opens the command-line editor).
struct RunningJobState {
    bool LeftPaneBusy = false;
    qint64 ProgressMaximum = 0;
    bool AltKeyAtStart = false;
};
// The program's one set (main thread); back to the first values with
// InitialiseModuleState.
RunningJobState& runningJobState();

} // namespace kestrova
