// The batch scheduler with real jobs on scripted processes: which items a
// pass starts, how many run at once, what a job's ending sets off, and what
// the host is told.

#include "engine_fixture.h"

#include "batch/batch_list.h"
#include "engine/batch_scheduler.h"
#include "engine/fake_scheduler_host.h"
#include "engine/second_beat.h"
#include "platform/fake_process_runner.h"
#include "prefs/ffmpeg_capabilities.h"

using namespace kestrova;
using namespace kestrova::test;
using platform::FakeRunnerFactory;
using platform::FakeScript;

namespace {

FakeScript heldOpen()
{
    FakeScript script;
    script.playback = FakeScript::Playback::Manual;
    return script;
}

class BatchSchedulerTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(QStringLiteral("/opt/ffmpeg/ffmpeg"));
        setSchedulerHost(&schedulerHost_);
    }
    void TearDown() override
    {
        finishAll();
        setSchedulerHost(nullptr);
        EngineTest::TearDown();
    }

    BatchItemPtr add(qint64 status, bool converting = false)
    {
        auto item = makeJobItem(QStringLiteral("-i in.mp4 out%1.mp4").arg(BatchItems.count()));
        item->status = status;
        item->IsConverting = converting;
        BatchItems.append(item);
        // A queued item's job waits in the scheduler's queue.
        if (status == StatusQueued)
            batchScheduler().queue(Job{item, item->plan, jobs::Encode{}});
        return item;
    }
    std::vector<qint64> startedRows() const
    {
        std::vector<qint64> rows;
        for (const BatchItemPtr& item : schedulerHost_.started)
            rows.push_back(BatchItems.indexOf(item));
        return rows;
    }
    // Every job ends (its process ends well), those that endings start too.
    void finishAll()
    {
        if (!factory_)
            return;
        runUntil([this] {
            for (int i = 0; i < factory_->createdCount(); ++i) {
                if (auto* runner = factory_->runner(i); runner && runner->isRunning())
                    runner->finish();
            }
            return std::none_of(BatchItems.begin(), BatchItems.end(),
                                [](const BatchItemPtr& item) { return bool(item->Engine); });
        });
        factory_.reset();
    }
    FakeRunnerFactory& factory()
    {
        if (!factory_)
            factory_ = std::make_unique<FakeRunnerFactory>(heldOpen());
        return *factory_;
    }

    FakeSchedulerHost schedulerHost_;
    std::unique_ptr<FakeRunnerFactory> factory_;
};

} // namespace

TEST_F(BatchSchedulerTest, APassStartsQueuedItemsUpToTheLimitAndEachEndingStartsTheNext)
{
    factory();
    prefs().PrefMaxBatchThreads = 1; // row "2": two jobs at once
    EXPECT_FALSE(batchScheduler().isArmed());
    // Each queued job asks for a pass: one pass on the next turn, however
    // often asked.
    for (qint64 status : {StatusIdle, StatusQueued, StatusQueued, StatusQueued, StatusQueued})
        add(status);
    EXPECT_TRUE(batchScheduler().isArmed());
    batchScheduler().requestPass();
    batchScheduler().requestPass();
    EXPECT_TRUE(batchScheduler().passIsDue());
    EXPECT_TRUE(schedulerHost_.started.empty());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(startedRows(), (std::vector<qint64>{1, 2}));
    EXPECT_EQ(batchScheduler().runningJobs(), 2);
    EXPECT_EQ(schedulerHost_.passes, std::vector<bool>{true}) << "the started items count as active";
    EXPECT_TRUE(batchScheduler().isArmed());
    EXPECT_TRUE(BatchItems.at(1)->Engine && BatchItems.at(2)->Engine);
    EXPECT_FALSE(BatchItems.at(3)->Engine);

    // The second job ends first: its place goes to the next queued item in
    // list order, without waiting for the periodic pass.
    ASSERT_TRUE(runUntil([&] { return factory().createdCount() == 2; }));
    const auto* second = BatchItems.at(2).get();
    for (int i = 0; i < 2; ++i) {
        if (factory().log(i)->starts.at(0).arguments.contains(QStringLiteral("out2.mp4")))
            factory().runner(i)->finish();
    }
    // The second's ending lets its engine go on a turn of its own, which
    // may come after the third has started.
    ASSERT_TRUE(runUntil([&] { return schedulerHost_.started.size() == 3 && !second->Engine; }, 500));
    EXPECT_EQ(startedRows(), (std::vector<qint64>{1, 2, 3}));
    EXPECT_EQ(batchScheduler().runningJobs(), 2);

    finishAll();
    EXPECT_EQ(startedRows(), (std::vector<qint64>{1, 2, 3, 4}));
    EXPECT_EQ(batchScheduler().runningJobs(), 0);
    for (const BatchItemPtr& item : BatchItems)
        EXPECT_EQ(item->IsConverted, item != BatchItems.at(0));
    // The last ending's pass finds nothing active.
    ASSERT_TRUE(runUntil([&] { return !schedulerHost_.passes.back(); }, 500));
}

TEST_F(BatchSchedulerTest, WhichItemsAPassStarts)
{
    struct Case {
        const char* what;
        std::vector<qint64> statuses;
        std::vector<bool> converting;
        qint64 limitRow;
        qint64 running; // jobs started before the pass
        std::vector<qint64> expected;
        bool active;
    };
    const Case cases[] = {
        {"the queued items in list order", {0, 0, 1, 0, 1, 1}, {}, 1, 0, {2, 4}, true},
        {"eight allowed, eight queued: all in one pass",
         {1, 1, 1, 1, 1, 1, 1, 1},
         {},
         7,
         0,
         {0, 1, 2, 3, 4, 5, 6, 7},
         true},
        {"places left after jobs started elsewhere", {2, 1, 1, 1}, {true}, 2, 1, {1, 2}, true},
        {"nothing queued", {0, 2, 3}, {false, true, true}, 7, 1, {}, true},
        {"the limit reached", {2, 1}, {true, false}, 0, 1, {}, true},
        {"a limit lowered below the running jobs", {2, 2, 2, 1}, {true, true, true, false}, 1, 3, {}, true},
        {"no row chosen for the limit", {1}, {}, -1, 0, {}, true},
        // A new job of an item whose last job is still ending waits.
        {"an item whose last job has not ended", {1, 1}, {true, false}, 7, 0, {1}, true},
        {"a stop request is not active", {3}, {true}, 7, 0, {}, false},
        {"empty batch", {}, {}, 7, 0, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        factory();
        BatchItems.clear();
        schedulerHost_ = FakeSchedulerHost();
        for (size_t i = 0; i < c.statuses.size(); ++i)
            add(c.statuses[i], i < c.converting.size() && c.converting[i]);
        prefs().PrefMaxBatchThreads = c.limitRow;
        batchScheduler().setRunningJobsForTesting(c.running);
        batchScheduler().runPass();
        EXPECT_EQ(startedRows(), c.expected);
        EXPECT_EQ(batchScheduler().runningJobs(), c.running + qint64(c.expected.size()));
        EXPECT_EQ(schedulerHost_.passes, std::vector<bool>{c.active});
        // The items marked converting have no job to end here.
        for (const BatchItemPtr& item : BatchItems) {
            if (!item->Engine)
                item->status = StatusIdle;
        }
        finishAll();
        batchScheduler().reset();
    }
}

TEST_F(BatchSchedulerTest, ThePeriodicPassAndJobsThatLeaveTheQueue)
{
    factory();
    prefs().PrefMaxBatchThreads = 7;
    // A job taken off the queue, and one whose item has left the batch, are
    // never started; the first item is idle again.
    auto takenOff = add(StatusQueued);
    auto removed = add(StatusQueued);
    EXPECT_TRUE(batchScheduler().isQueued(takenOff));
    EXPECT_TRUE(batchScheduler().takeOff(takenOff));
    EXPECT_EQ(takenOff->status, StatusIdle);
    EXPECT_FALSE(batchScheduler().takeOff(takenOff)) << "nothing queued for it any longer";
    BatchItems.removeAt(1);
    // A second queueing of an item replaces its job, it never runs twice.
    auto twice = add(StatusQueued);
    batchScheduler().queue(Job{twice, twice->plan, jobs::Encode{}});
    ASSERT_EQ(batchScheduler().queuedJobs().size(), 2u);
    batchScheduler().runPass();
    EXPECT_EQ(schedulerHost_.started, std::vector<BatchItemPtr>{twice});
    EXPECT_TRUE(batchScheduler().queuedJobs().empty());
    EXPECT_FALSE(removed->Engine);
    EXPECT_FALSE(takenOff->Engine);
    finishAll();
    EXPECT_EQ(batchScheduler().runningJobs(), 0);

    // Once armed, a pass comes a second after the end of the last one,
    // and a reset stops it.
    schedulerHost_ = FakeSchedulerHost();
    batchScheduler().runPass();
    ASSERT_EQ(schedulerHost_.passes.size(), 1u);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(runUntil([&] { return schedulerHost_.passes.size() == 2; }, 3000));
    // A coarse timer may fire up to 5 % early, and the clock starts after
    // the pass that armed it.
    EXPECT_GE(clock.elapsed(), BatchScheduler::PeriodMs * 9 / 10);
    batchScheduler().reset();
    runUntil([] { return false; }, 1300);
    EXPECT_EQ(schedulerHost_.passes.size(), 2u);
}

TEST_F(BatchSchedulerTest, RunningJobsAndThePeriodicPassWakeTogetherOnceASecond)
{
    factory();
    prefs().PrefMaxBatchThreads = 2; // row "3": three jobs at once
    auto first = add(StatusQueued);
    auto second = add(StatusQueued);
    // The beat on which each pass came.
    std::vector<quint64> passBeats;
    schedulerHost_.onPass = [&](bool) { passBeats.push_back(secondBeat().beats()); };
    const quint64 start = secondBeat().beats();
    batchScheduler().requestPass();
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(first->Engine && second->Engine);
    const std::shared_ptr<MainEngine> firstJob = first->Engine;
    const std::shared_ptr<MainEngine> secondJob = second->Engine;

    // Two clocks and the periodic pass: one wake-up a second for all three.
    ASSERT_TRUE(runUntil([&] { return firstJob->counter() >= 2; }));
    EXPECT_EQ(secondJob->counter(), firstJob->counter());
    EXPECT_EQ(secondBeat().beats() - start, quint64(firstJob->counter()));
    EXPECT_EQ(passBeats, (std::vector<quint64>{start, start + 1, start + 2}));

    // A job started between two beats takes the beat's phase: no wake-up
    // of its own, and its count of seconds never runs half a second ahead
    // of its time (a first beat too close to its start is not counted).
    // (Queued only now: the periodic pass would start it itself.)
    auto third = add(StatusIdle);
    runUntil([] { return false; }, 700);
    const quint64 beforeThird = secondBeat().beats();
    batchScheduler().queue(Job{third, third->plan, jobs::Encode{}});
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(third->Engine);
    const std::shared_ptr<MainEngine> thirdJob = third->Engine;
    QElapsedTimer sinceThird;
    sinceThird.start();
    ASSERT_TRUE(runUntil([&] { return thirdJob->counter() >= 2; }));
    const qint64 elapsed = sinceThird.elapsed();
    // A coarse timer may fire up to 5 % early.
    EXPECT_GE(elapsed, (thirdJob->counter() * SecondBeat::PeriodMs - SecondBeat::PeriodMs / 2) * 95 / 100);
    EXPECT_EQ(secondBeat().beats() - start, quint64(firstJob->counter()));
    EXPECT_EQ(secondJob->counter(), firstJob->counter());
    const quint64 thirdBeats = secondBeat().beats() - beforeThird;
    EXPECT_TRUE(quint64(thirdJob->counter()) == thirdBeats || quint64(thirdJob->counter()) + 1 == thirdBeats)
        << thirdJob->counter() << " ticks in " << thirdBeats << " beats";

    // The jobs' endings leave the beat to the scheduler alone: a second
    // after the last pass, the next.
    finishAll();
    EXPECT_TRUE(secondBeat().isRunning());
    EXPECT_FALSE(secondBeat().keepsTime());
}
