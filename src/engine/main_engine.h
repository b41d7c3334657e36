#pragma once

// MainEngine: the controller of one running job of the engine's own kinds
// (and the base of the tools' controllers). The job factory
// (engine/job_controller.h) makes it with its worker for the job's kind and
// keeps it in the item's Engine; the batch scheduler starts it (begin,
// which is Initialize): the job timer, the one-second clock (not for a
// preview: the job's place on the program's one-second beat,
// engine/second_beat.h, which the other running jobs and the batch
// scheduler share) and the job's FFmpegEngine, the main-thread state
// machine that runs its passes.
//
// The job's step runs on every job timer tick and once more as soon as the
// FFmpegEngine's body is over (its ended signal); the job ends on the first
// step after that: with an error (hasError), stopped (a stop request
// without isReady) or successfully (isReady). Each ending stops the timers,
// tells the scheduler (the ending signal: it sets the item idle and lowers
// its count), reports, cleans up (the success runs the after-job actions)
// and detaches the controller from the item.
//
// The controller keeps the item's handle, never its row: removing or moving
// rows while the job runs never sends progress or an ending to another item.

#include "engine/after_job.h"
#include "engine/ffmpeg_engine.h"
#include "engine/held_folder_notice.h"
#include "engine/job_controller.h"
#include "records/records_fwd.h"

#include <QString>

#include <functional>
#include <memory>

class QTimer;

namespace kestrova {

class MainEngine : public JobController, public std::enable_shared_from_this<MainEngine> {
    Q_OBJECT
public:
    MainEngine(Job job, std::unique_ptr<FFmpegEngine> worker, QObject* parent = nullptr);
    ~MainEngine() override;

    // Creates the timers and starts the worker.
    void Initialize();
    void begin() override { Initialize(); }

    // The user's Stop: the item's status becomes 3 and the worker passes
    // the request on to ffmpeg at once. (Writing status 3 into the item has
    // the same effect on the job's next tick, within a second.)
    void requestStop(StopCause cause = StopCause::User) override;
    // A terminal window was opened on the item: its text is set at once,
    // and the job timer, if it rested, refreshes it again on its ticks.
    void terminalShown();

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
    bool hasEnded() const override { return ended_; }

    // ---- Clean-up of a job's files ----
    // Deletes a job's output file (never the item's source).
    void DeleteDestination(const File& file);

protected:
    // Timer handlers; Initialize attaches the one that fits the kind.
    virtual void ClockTimerAction();
    virtual void TimerAction();
    virtual void timerActionImagesToMovie();
    virtual void TimerActionMakeISO();
    virtual void TimerActionPreview();

    // ---- Pieces of the endings, for the handlers of other job kinds ----
    void errorEnding();
    // The error ending once the outputs it keeps are looked at: `kept` is
    // the file the row names.
    void errorEndingWith(const QString& reason, const QString& kept, bool keepOutput, bool refused,
                         const QString& outside);
    void stopEnding();
    void successEnding();
    // The success ending goes on once what it looks at on disk, and then
    // what it does there, is done beside the window.
    void successEndingWith(const IdentitiesNow& now, const QString& missing);
    void succeeded();
    // `work` beside the window, then `then` on this thread on a later turn
    // of its event loop, once the job's folders answer; where they have not
    // within the look's bound, the row says meanwhile which folder does not
    // answer. The job's ticks leave the ending alone while it waits.
    void whenEndingFilesDone(std::function<void()> work, const std::function<void()>& then);
    // The item's reservations released beside the window, then `then`,
    // told whether `lookAt` (when given) is a file once they are gone.
    void releaseReservationsThen(const std::function<void(bool)>& then, const QString& lookAt);
    // The rows a start or an end of this job changes.
    void repaintOwnRows();
    // Merge window hidden, runningJobState().LeftPaneBusy cleared.
    void mergeReset();
    // The first steps of every ending: the timers stopped, the item no
    // longer converting (converted or not) and idle (the scheduler, told by
    // the ending signal, sets it so and counts one job fewer), the rows
    // repainted.
    void endRun(bool converted);
    // Labels, the window's page after the job, worker released, handlers
    // detached, Engine cleared.
    void commonEnd(bool withMergeReset);
    // The actions after a successful job (notification, the after-finish
    // action); a tool job may put its own steps before them. The plain ones
    // leave the trash and the after-finish action to the ending.
    virtual void runEndActions(const BatchItemPtr& item);
    // Deletes this job's stabilisation data file, its pass statistics and
    // the work files kept for its item (an extracted subtitle stream),
    // beside the window: the ending goes on without waiting for them.
    void deleteMotionDataFile();
    void removeWorkFilesBeside(const QString& motionData, const File& outputFile);

    std::unique_ptr<FFmpegEngine> ffmpeg;
    QTimer* mTimer = nullptr;

private:
    void onJobTick();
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
    // An earlier file the job wrote over that could not be put back in its
    // place is named in the job's log and told.
    void tellEarlierFilesNotPutBack();
    // The output a red row's last run left, which this run writes over;
    // empty for any other run.
    QString failedOutputBefore() const;

    const BatchItemPtr item_;
    // The reason of a failure the ending found itself (an output missing).
    QString failureReason_;
    bool stoppedByProgramEnd_ = false;
    qint64 counter_ = 0;
    bool ended_ = false;
    // The success ending waits for its files' work beside the window.
    bool endingWaits_ = false;
    engine::HeldFolderNotice waitingNotice_;
    // What the success ending does on disk; the plain end actions leave the
    // trash and the after-finish action for after the notification and the
    // watch-folder entry (a tool's own end actions run them all at once).
    engine::SuccessFiles endFiles_;
    bool actionsAfterTrash_ = false;
    // The clock's place on the beat (0: no clock).
    int clock_ = 0;
};

} // namespace kestrova
