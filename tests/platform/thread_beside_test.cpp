// Work handed to a thread that serves it beside the main thread: kept from
// the moment the queue opens, run there in order, drained when it closes,
// and refused once closed.

#include "platform/thread_beside.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

using namespace kestrova::platform;

TEST(ServedBeside, KeepsWhatIsPostedWhileOpenAndRunsItInOrderOnTheServingThread)
{
    ServedBeside served;
    EXPECT_FALSE(served.post([] { FAIL() << "posted before the queue opened"; }));

    served.open();
    std::vector<int> ran;
    std::vector<std::thread::id> where;
    // Posted before anything serves: kept.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(served.post([&, i] {
            ran.push_back(i);
            where.push_back(std::this_thread::get_id());
        }));
    std::thread serving([&] { served.serve(); });
    ASSERT_TRUE(served.post([&] {
        ran.push_back(3);
        where.push_back(std::this_thread::get_id());
    }));
    // Closing lets the queued work finish before the serving ends.
    served.close();
    serving.join();
    EXPECT_EQ(ran, std::vector<int>({0, 1, 2, 3}));
    for (const std::thread::id id : where)
        EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_EQ(served.workRun(), 4u);

    EXPECT_FALSE(served.post([] { FAIL() << "posted after the queue closed"; }));
    // A serve() with the queue closed and empty returns at once.
    served.serve();
    EXPECT_EQ(served.workRun(), 4u);
}

TEST(ServedBeside, AThreadStartedBesideKeepsOffTheGivenProcessor)
{
#if defined(__linux__)
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    const int processor = currentProcessor();
    ASSERT_GE(processor, 0);
    std::atomic<bool> mayRunThere{true};
    startBeside(processor, [&] {
        cpu_set_t mine;
        CPU_ZERO(&mine);
        sched_getaffinity(0, sizeof mine, &mine);
        mayRunThere = CPU_ISSET(processor, &mine);
    }).join();
    // Alone on one processor, the thread keeps to it.
    EXPECT_EQ(mayRunThere.load(), CPU_COUNT(&allowed) < 2);
#else
    GTEST_SKIP() << "no processor affinity here";
#endif
}
