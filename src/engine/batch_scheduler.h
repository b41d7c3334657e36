#pragma once

// The batch scheduler: runs the jobs its starters queue (engine/job.h), at
// most as many at once as the preferences allow, in the batch's order.
//
// It alone writes an item's queued, encoding and idle status: queued when
// its job is queued, encoding as it starts the job (the row says so from
// the moment its ffmpeg runs), idle when the job leaves the queue or its
// ending begins. A pass visits BatchItems from the first row on and starts
// the queued job of every item it meets while fewer jobs run than the
// limit (a preview starts whatever the limit, and is not counted); an
// item whose start is still under way (beginStart) takes a place as it is
// met, while there is one, and no later item takes it; a
// queued job whose item has left the batch goes. It then tells
// its host whether anything is queued or encoding (the window keeps its
// progress repaint and busy animation running while so). A queued job and
// every job's ending ask for a pass on the next turn of the event loop;
// once asked for the first time, a pass also comes on every beat of the
// program's one-second beat (engine/second_beat.h), for as long as the
// program runs, in the same wake-up as the running jobs' clocks. While no
// job's clock keeps the beat's time, each pass starts the beat's second
// again: the next pass comes a second after it. Passes never overlap (they
// all run on the main thread, none waits).
//
// The scheduler starts every kind of job through the one job factory
// (engine/job_controller.h) and counts it until its last ffmpeg run has
// ended (its leftLane signal: the check of an output runs beside the next
// job) or, for a job without one, until its ending begins (its ending
// signal). Everything runs on the main thread.

#include "engine/job.h"
#include "engine/job_controller.h"
#include "records/records_fwd.h"

#include <QObject>

#include <memory>
#include <vector>

namespace kestrova {

// What the scheduler tells the windows that follow the jobs they queued
// (the tool windows: their progress bars, their buttons): a job has
// started, its controller made. A signal, as several windows listen.
class SchedulerEvents : public QObject {
    Q_OBJECT
signals:
    void jobStarted(JobController* controller);
};

class BatchScheduler {
public:
    // Milliseconds from one periodic pass to the next.
    static constexpr int PeriodMs = 1000;

    // How many jobs may run at once: the row chosen in PrefMaxBatchThreads
    // (rows "1" to "8") plus one; no job without a chosen row.
    static qint64 jobLimit();
    // Jobs this scheduler started that still hold their place.
    qint64 runningJobs() const { return running_; }

    // Queues `job`: its item becomes queued (a job it had queued before
    // gives way), the host is told, and a pass comes on the next turn.
    // Once the program is ending (batch/program_end.h) nothing is queued or
    // started: the job's reservations go at once, and a pass starts
    // nothing.
    void queue(Job job);
    // True while the item has a job waiting in the queue.
    bool isQueued(const BatchItemPtr& item) const;
    // The item's queued job leaves the queue unstarted: the item goes back
    // to idle, its reservation goes and a tool's settings lent to it come
    // back; a start under way ends (what it looked at is given back as its
    // answer comes). False when it had neither.
    bool takeOff(const BatchItemPtr& item);
    // A start made ready beside the window (its files looked at, its lines
    // built) before its job is queued: its item is queued meanwhile and
    // holds its place in the batch's order, so that a pass starts no later
    // item in it, nor more jobs than the limit. The start goes on while
    // startIsCurrent holds for the number returned; its job's queue ends
    // it, as do endStart, takeOff and the item's leaving the batch.
    quint64 beginStart(const BatchItemPtr& item);
    // True while the start numbered `start` of the item is under way.
    bool startIsCurrent(const BatchItemPtr& item, quint64 start) const;
    // True while a start of the item is under way.
    bool isStarting(const BatchItemPtr& item) const;
    // The item's start ended without a job (refused, cancelled): it is idle
    // again, and the place it held is free.
    void endStart(const BatchItemPtr& item);
    // The queued jobs, in the order queued.
    const std::vector<Job>& queuedJobs() const { return queue_; }

    // A pass on the next turn of the event loop; several requests before it
    // runs make one pass. Arms the periodic pass.
    void requestPass();
    // One pass, as described above.
    void runPass();
    // Starts the queued job of `item` at once, as a pass does (counted, the
    // host told); nullptr when it has none queued.
    std::shared_ptr<JobController> start(const BatchItemPtr& item);

    SchedulerEvents& events() { return events_; }

    // The jobs started and not yet ended.
    const std::vector<std::shared_ptr<JobController>>& runningControllers() const { return controllers_; }

    // Ends the work of the whole batch as the user's Stop does: queued jobs
    // leave the queue, every running job is asked to stop (its ffmpeg gets
    // "q", and is killed after the grace period). A stop as the program's
    // end marks the program ending first.
    void stopEveryJob(StopCause cause = StopCause::User);

    // True once a pass was asked for: a pass comes every period.
    bool isArmed() const { return armed_; }
    // True while an asked-for pass has not yet run.
    bool passIsDue() const { return passDue_; }

    // Back to the program's first state: nothing queued or counted, no pass
    // armed or due (the tests' and the benchmarks' fresh start).
    void reset();
    // Tests that stand for jobs started elsewhere set the count directly.
    void setRunningJobsForTesting(qint64 count) { running_ = count; }

private:
    std::shared_ptr<JobController> startJob(Job job);
    // Ends the item's start under way, if any (and drops those whose item
    // is gone); true when it had one, with whether it made the item queued.
    bool forgetStart(const BatchItemPtr& item, bool* madeQueued = nullptr);
    void leaveLane(JobController* controller);
    void jobEnding(JobController* controller);
    void joinBeat();

    SchedulerEvents events_;
    std::vector<Job> queue_;
    // The starts under way, each with its number.
    struct Starting {
        std::weak_ptr<BatchItem> item;
        quint64 start = 0;
        bool madeQueued = false; // the start made its idle item queued
    };
    std::vector<Starting> starting_;
    quint64 lastStart_ = 0;
    std::vector<std::shared_ptr<JobController>> controllers_;
    // The started jobs that hold a place.
    std::vector<JobController*> lanes_;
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

// batchScheduler().stopEveryJob(cause).
void stopEveryJob(StopCause cause = StopCause::User);

} // namespace kestrova
