#include "engine/batch_scheduler.h"

#include "batch/batch_list.h"
#include "batch/output_reservations.h"
#include "batch/program_end.h"
#include "engine/scheduler_host.h"
#include "engine/second_beat.h"
#include "prefs/preferences.h"
#include "records/batch_item.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

namespace kestrova {

namespace {

// The item's next run writes over the output its last run failed with and
// left for the user: its build took that name again.
bool writesOverItsFailedOutput(const BatchItem& item)
{
    const QString& kept = item.failure.keptOutput();
    return item.failure.isSet() && !kept.isEmpty() && item.outputFile
        && QFileInfo(kept).absoluteFilePath() == QFileInfo(item.outputFile->path()).absoluteFilePath();
}

} // namespace

BatchScheduler& batchScheduler()
{
    static BatchScheduler scheduler;
    return scheduler;
}

void stopEveryJob(StopCause cause)
{
    batchScheduler().stopEveryJob(cause);
}

qint64 BatchScheduler::jobLimit()
{
    const qint64 row = prefs().PrefMaxBatchThreads;
    return row < 0 ? 0 : row + 1;
}

void BatchScheduler::queue(Job job)
{
    const BatchItemPtr item = job.item;
    requireObject(item, "job without an item");
    // The program is ending: the job never waits for a start that will not
    // come, and what its build reserved goes now.
    if (programIsEnding()) {
        if (!item->IsConverting)
            item->status = StatusIdle;
        releaseUnstartedJob(*item);
        return;
    }
    // What the output is made of: its item's source.
    job.expected = engine::expectJobOutput(*item);
    const auto same = [&item](const Job& queued) { return queued.item == item; };
    // A job that gives way gives the row back first.
    for (const Job& queued : queue_) {
        if (!same(queued))
            continue;
        if (queued.rowBefore)
            engine::giveBackRowRunState(*item, *queued.rowBefore);
        if (queued.failedRunBefore)
            engine::giveBackRowRunState(*item, *queued.failedRunBefore);
    }
    queue_.erase(std::remove_if(queue_.begin(), queue_.end(), same), queue_.end());
    forgetStart(item);
    // A job over the batch is not its item's own run, nor is a preview: the
    // row's state waits for the job's end, whose work beside the window
    // may come after the job's last tick.
    if (job.standsForBatch() || job.is<jobs::Preview>())
        job.rowBefore = engine::rowRunStateOf(*item);
    else if (job.is<jobs::Encode>() && writesOverItsFailedOutput(*item))
        job.failedRunBefore = engine::rowRunStateOf(*item);
    queue_.push_back(std::move(job));
    item->status = StatusQueued;
    requestPass();
}

bool BatchScheduler::isQueued(const BatchItemPtr& item) const
{
    return std::any_of(queue_.begin(), queue_.end(), [&item](const Job& job) { return job.item == item; });
}

quint64 BatchScheduler::beginStart(const BatchItemPtr& item)
{
    requireObject(item, "start without an item");
    bool madeQueued = false;
    forgetStart(item, &madeQueued);
    if (item->status == StatusIdle) {
        item->status = StatusQueued;
        madeQueued = true;
    }
    starting_.push_back(Starting{item, ++lastStart_, madeQueued});
    return lastStart_;
}

bool BatchScheduler::startIsCurrent(const BatchItemPtr& item, quint64 start) const
{
    return item && std::any_of(starting_.begin(), starting_.end(), [&item, start](const Starting& s) {
               return s.start == start && s.item.lock() == item;
           });
}

bool BatchScheduler::isStarting(const BatchItemPtr& item) const
{
    return item && std::any_of(starting_.begin(), starting_.end(), [&item](const Starting& s) {
               return s.item.lock() == item;
           });
}

bool BatchScheduler::forgetStart(const BatchItemPtr& item, bool* madeQueued)
{
    bool found = false;
    starting_.erase(std::remove_if(starting_.begin(), starting_.end(),
                                   [&item, &found, madeQueued](const Starting& s) {
                                       const BatchItemPtr held = s.item.lock();
                                       if (held && held == item) {
                                           found = true;
                                           if (madeQueued)
                                               *madeQueued = s.madeQueued;
                                       }
                                       return !held || held == item;
                                   }),
                    starting_.end());
    return found;
}

void BatchScheduler::endStart(const BatchItemPtr& item)
{
    bool madeQueued = false;
    if (!item || !forgetStart(item, &madeQueued))
        return;
    // The item is as it was before the start.
    if (madeQueued && item->status == StatusQueued)
        item->status = StatusIdle;
    // The place it held is free.
    if (armed_)
        requestPass();
}

bool BatchScheduler::takeOff(const BatchItemPtr& item)
{
    if (isStarting(item)) {
        endStart(item);
        return true;
    }
    const auto found = std::find_if(queue_.begin(), queue_.end(), [&item](const Job& job) { return job.item == item; });
    if (found == queue_.end())
        return false;
    if (found->rowBefore)
        engine::giveBackRowRunState(*item, *found->rowBefore);
    // A red row's run that never began: the row is as it was.
    if (found->failedRunBefore)
        engine::giveBackRowRunState(*item, *found->failedRunBefore);
    queue_.erase(found);
    item->status = StatusIdle;
    releaseUnstartedJob(*item);
    return true;
}

void BatchScheduler::requestPass()
{
    armed_ = true;
    if (passDue_)
        return;
    passDue_ = true;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    const quint64 generation = generation_;
    QMetaObject::invokeMethod(
        app,
        [this, generation] {
            if (generation == generation_ && passDue_)
                runPass();
        },
        Qt::QueuedConnection);
}

void BatchScheduler::runPass()
{
    armed_ = true;
    passDue_ = false;

    // A queued job whose item has left the batch is not started (its
    // removal released what it had reserved).
    queue_.erase(
        std::remove_if(queue_.begin(), queue_.end(), [](const Job& job) { return !BatchItems.contains(job.item); }),
        queue_.end());
    starting_.erase(std::remove_if(starting_.begin(), starting_.end(),
                                   [](const Starting& s) {
                                       const BatchItemPtr item = s.item.lock();
                                       return !item || !BatchItems.contains(item);
                                   }),
                    starting_.end());
    const qint64 limit = jobLimit();
    // The places of the starts under way met so far: no later item takes
    // one of them.
    qint64 held = 0;
    bool anyActive = false;
    // The last row is read again before each item: a start may change the list.
    for (qint64 i = 0; i <= BatchItems.lastIndex(); ++i) {
        const BatchItemPtr item = BatchItems.at(i);
        // An item whose job runs still (its ending not begun) waits.
        if (isStarting(item)) {
            if (running_ + held < limit)
                ++held;
            anyActive = true;
            continue;
        }
        const auto queued =
            std::find_if(queue_.begin(), queue_.end(), [&item](const Job& job) { return job.item == item; });
        if (queued != queue_.end() && !item->IsConverting && (running_ + held < limit || !queued->holdsPlace())
            && !programIsEnding())
            start(item);
        if (item->status == StatusQueued || item->status == StatusEncoding)
            anyActive = true;
    }
    schedulerHost().followActiveItems(anyActive);
    joinBeat();
    // Without a job's clock on the beat, its second is the scheduler's own.
    if (!secondBeat().keepsTime())
        secondBeat().restartSecond();
}

std::shared_ptr<JobController> BatchScheduler::start(const BatchItemPtr& item)
{
    const auto found = std::find_if(queue_.begin(), queue_.end(), [&item](const Job& job) { return job.item == item; });
    if (found == queue_.end() || programIsEnding())
        return nullptr;
    Job job = std::move(*found);
    queue_.erase(found);
    std::shared_ptr<JobController> controller = startJob(std::move(job));
    schedulerHost().jobStarted(item);
    return controller;
}

std::shared_ptr<JobController> BatchScheduler::startJob(Job job)
{
    const BatchItemPtr item = job.item;
    const bool holdsPlace = job.holdsPlace();
    if (holdsPlace)
        ++running_;
    // The row says so from the moment its ffmpeg runs.
    item->status = StatusEncoding;
    std::shared_ptr<JobController> controller = makeJobController(std::move(job));
    JobController* raw = controller.get();
    controllers_.push_back(controller);
    if (holdsPlace)
        lanes_.push_back(raw);
    QObject::connect(raw, &JobController::leftLane, raw, [this, raw] { leaveLane(raw); });
    QObject::connect(raw, &JobController::ending, raw, [this, raw](bool) { jobEnding(raw); });
    controller->begin();
    emit events_.jobStarted(raw);
    return controller;
}

void BatchScheduler::leaveLane(JobController* controller)
{
    const auto lane = std::find(lanes_.begin(), lanes_.end(), controller);
    if (lane == lanes_.end())
        return;
    lanes_.erase(lane);
    if (running_ > 0)
        --running_;
    // A place is free: the next pass comes at once (after this ending).
    if (armed_)
        requestPass();
}

void BatchScheduler::jobEnding(JobController* controller)
{
    controller->item()->status = StatusIdle;
    leaveLane(controller);
    // The counts follow every ending, a tool's job too.
    schedulerHost().jobEnding(controller->item());
    // The ending's pass, also for a job that left its place before.
    if (armed_)
        requestPass();
    const auto found = std::find_if(controllers_.begin(), controllers_.end(),
                                    [controller](const auto& held) { return held.get() == controller; });
    if (found == controllers_.end())
        return;
    // The controller is still in its ending: it goes on a later turn.
    std::shared_ptr<JobController> ended = std::move(*found);
    controllers_.erase(found);
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [ended = std::move(ended)] {}, Qt::QueuedConnection);
}

void BatchScheduler::stopEveryJob(StopCause cause)
{
    // Stopped as the program's end: nothing starts again.
    if (cause == StopCause::ProgramEnd)
        markProgramEnding();
    const std::vector<Job> queued = queue_;
    for (const Job& job : queued)
        takeOff(job.item);
    const std::vector<Starting> starting = starting_;
    for (const Starting& s : starting) {
        if (const BatchItemPtr item = s.item.lock())
            endStart(item);
    }
    const std::vector<std::shared_ptr<JobController>> running = controllers_;
    for (const std::shared_ptr<JobController>& controller : running) {
        if (!controller->hasEnded())
            controller->requestStop(cause);
    }
}

void BatchScheduler::joinBeat()
{
    if (armed_ && !secondBeat().isJoined(beat_))
        beat_ = secondBeat().join([this] { runPass(); });
}

void BatchScheduler::reset()
{
    queue_.clear();
    starting_.clear();
    controllers_.clear();
    lanes_.clear();
    running_ = 0;
    armed_ = false;
    passDue_ = false;
    ++generation_;
    secondBeat().leave(beat_);
    beat_ = 0;
}

} // namespace kestrova
