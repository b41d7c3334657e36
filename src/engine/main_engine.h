#pragma once

// MainEngine: the controller of one running job. A job starter (startJob)
// creates it for the item the job runs on, stores it in the item's Engine,
// sets the job's kind and parameters and calls Initialize(), which starts
// the job timer, the one-second clock (not for a preview: the job's place
// on the program's one-second beat, engine/second_beat.h, which the other
// running jobs and the batch scheduler share) and the job's FFmpegEngine,
// the main-thread state machine that runs its passes.
//
// The job's step runs on every job timer tick and once more as soon as the
// FFmpegEngine's body is over (its ended signal); the job ends on the first
// step after that: with an error (hasError), stopped (a stop request
// without isReady) or successfully (isReady). Each ending stops the timers,
// sets the item idle and reports its end to the batch scheduler (which
// lowers its count and comes for a pass once the ending is over), reports,
// cleans up (the success runs the after-job actions) and detaches the
// controller from the item.
//
// The controller keeps the item's handle, never its row: removing or moving
// rows while the job runs never sends progress or an ending to another item.

#include "engine/ffmpeg_engine.h"
#include "records/records_fwd.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QTimer;

namespace kestrova {

// Who stopped a job: the user (a Stop, Stop All) or the program's end (a
// quit the system asked for). A job the program's end stopped did not end:
// its ffmpeg is given less time to finish, and an item a watch folder sent
// is taken again at the next start (engine/after_job.h).
enum class StopCause { User, ProgramEnd };

class MainEngine : public QObject, public std::enable_shared_from_this<MainEngine> {
    Q_OBJECT
public:
    explicit MainEngine(BatchItemPtr item, QObject* parent = nullptr);
    ~MainEngine() override;

    // ---- Kind and parameters, set by the job starter before Initialize() ----
    bool preview = false;
    bool Merging = false;
    bool makeISO = false;
    bool imagesToMovie = false;
    PreviewPlayer previewPlayer = PreviewPlayer::FFplay;
    QString DVDChapters;
    QString DVDPALNTSC;
    QString DVDSARForce;
    File dvdisoFileName;
    std::vector<File> AllSourceFiles;
    // Raised by startJob for a job the batch scheduler started and
    // counts: only such a job's ending lowers the scheduler's count. The
    // tool jobs started on their own (DVD, images, preview) leave it alone.
    bool countedByScheduler = false;

    // Creates the timers and the worker and starts the job.
    void Initialize();

    // The user's Stop: the item's status becomes 3 and the worker passes
    // the request on to ffmpeg at once. (Writing status 3 into the item has
    // the same effect on the job's next tick, within a second.)
    void requestStop(StopCause cause = StopCause::User);
    // A terminal window was opened on the item: its text is set at once,
    // and the job timer, if it rested, refreshes it again on its ticks.
    void terminalShown();

    const BatchItemPtr& item() const { return item_; }
    // The item's current row in BatchItems, -1 when it is no longer there.
    qint64 batchNumber() const;
    FFmpegEngine* worker() const { return ffmpeg.get(); }
    // Elapsed seconds (clock ticks) so far.
    qint64 counter() const { return counter_; }
    int jobTimerInterval() const;
    // False while the job timer rests (see restJobTimerIfIdle).
    bool jobTimerActive() const;
    bool hasClock() const { return clock_ != 0; }
    // True while the clock ticks (until the job's ending).
    bool clockRuns() const;
    // True once the job has run its ending.
    bool hasEnded() const { return ended_; }

    // ---- Clean-up of a job's files ----
    // Deletes a job's output file (never the item's source).
    void DeleteDestination(const File& file);
    // Deletes the multi-pass statistics files of an output.
    void removeTempFiles(const File& outputFile);

protected:
    // Timer handlers; Initialize attaches the one that fits the kind.
    virtual void ClockTimerAction();
    virtual void TimerAction();
    virtual void timerActionImagesToMovie();
    virtual void TimerActionMakeISO();
    virtual void TimerActionPreview();
    // The worker of this job; a subclass may return its own kind.
    virtual std::unique_ptr<FFmpegEngine> createWorker();

    // ---- Pieces of the endings, for the handlers of other job kinds ----
    void errorEnding();
    void stopEnding();
    void successEnding();
    // The rows a start or an end of this job changes.
    void repaintOwnRows();
    // Merge window hidden, runningJobState().LeftPaneBusy cleared.
    void mergeReset();
    // The first steps of every ending: the timers stopped, the item idle
    // (converted or not), the batch list repainted, one job fewer running.
    void endRun(bool converted);
    // Labels, right pane, worker released, handlers detached, Engine cleared.
    void commonEnd(bool withMergeReset);
    // The actions after a successful job (notification, the after-finish
    // action); a tool job may put its own steps before them.
    virtual void runEndActions(const BatchItemPtr& item);
    // Deletes this job's stabilisation data file and the work files kept
    // for its item (an extracted subtitle stream).
    void deleteMotionDataFile();

    std::unique_ptr<FFmpegEngine> ffmpeg;
    QTimer* mTimer = nullptr;

private:
    void onJobTick();
    void reportEndToScheduler();
    // The job timer of a plain encode rests while it has nothing to do on
    // its ticks (no terminal shown, no stop asked for, the work running):
    // the window is then not woken twice a second for nothing. The clock
    // makes the tick of each whole second meanwhile (the two timers wake
    // together then), which sees a stop written into the item's status; a
    // stop asked for and a terminal opened resume the timer at once.
    bool jobTimerMayRest() const;
    void restJobTimerIfIdle();
    void resumeJobTimer();
    void lookInOnRestingJob();
    void clockTick();
    void stopClock();

    BatchItemPtr item_;
    // The reason of a failure the ending found itself (an output missing).
    QString failureReason_;
    bool stoppedByProgramEnd_ = false;
    qint64 counter_ = 0;
    bool ended_ = false;
    // The clock's place on the beat (0: no clock).
    int clock_ = 0;
};

// Ends the work of the whole batch as the user's Stop does: queued items
// leave the queue, every running job is asked to stop (its ffmpeg gets "q",
// and is killed after the grace period).
void stopEveryJob(StopCause cause = StopCause::User);

// Marks the queued item so that the scheduler's next start of it (startJob)
// runs it as a merge job. The mark holds for that start only, and only while
// the item keeps the line it had when it was marked.
void markMergeJob(const BatchItemPtr& item);

// The usual start of a job on an item: a new controller stored in the
// item's Engine, `setUp` applied (kind and parameters), then Initialize.
// The batch scheduler counts the job before it calls this.
std::shared_ptr<MainEngine> startJob(const BatchItemPtr& item, const std::function<void(MainEngine&)>& setUp = {});

} // namespace kestrova
