#include "engine/batch_scheduler.h"

#include "batch/batch_list.h"
#include "batch/state_reset.h"
#include "engine/main_engine.h"
#include "engine/scheduler_host.h"
#include "engine/second_beat.h"
#include "prefs/preferences.h"
#include "records/batch_item.h"

#include <QCoreApplication>

namespace kestrova {

BatchScheduler& batchScheduler()
{
    static BatchScheduler scheduler;
    return scheduler;
}

RunningJobState& runningJobState()
{
    static RunningJobState state;
    return state;
}

static const ModuleStateReset resetRunningJobState([] { runningJobState() = {}; });

qint64 BatchScheduler::jobLimit()
{
    const qint64 row = prefs().PrefMaxBatchThreads;
    return row < 0 ? 0 : row + 1;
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

    const qint64 limit = jobLimit();
    bool anyActive = false;
    // The last row is read again before each item: a start may change the list.
    for (qint64 i = 0; i <= BatchItems.lastIndex(); ++i) {
        const BatchItemPtr item = BatchItems.at(i);
        // An item whose job has been started already (its worker has not
        // marked it encoding yet, or a merge started it itself) is not
        // started a second time.
        if (item->status == StatusQueued && !item->IsConverting && running_ < limit)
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

std::shared_ptr<MainEngine> BatchScheduler::start(const BatchItemPtr& item)
{
    ++running_;
    std::shared_ptr<MainEngine> engine = startJob(item);
    schedulerHost().jobStarted(item);
    return engine;
}

void BatchScheduler::jobEnded(MainEngine& job)
{
    jobLeftLane(job);
}

void BatchScheduler::jobLeftLane(MainEngine& job)
{
    if (job.countedByScheduler && running_ > 0)
        --running_;
    job.countedByScheduler = false;
    // Jobs started before the scheduler ran (a tool's own job, a test's)
    // do not start it.
    if (armed_)
        requestPass();
}

void BatchScheduler::joinBeat()
{
    if (armed_ && !secondBeat().isJoined(beat_))
        beat_ = secondBeat().join([this] { runPass(); });
}

void BatchScheduler::reset()
{
    running_ = 0;
    armed_ = false;
    passDue_ = false;
    ++generation_;
    secondBeat().leave(beat_);
    beat_ = 0;
}

} // namespace kestrova
