#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace kestrova::platform {

// The processor the calling thread runs on (-1 where the system does not
// tell).
int currentProcessor();

// Keeps the calling thread off `processor`, when it may run on others.
void keepOffProcessor(int processor);

// Runs `work` on a thread of its own, kept off `processor` (the caller's,
// from currentProcessor()). A new thread starts on the processor of the
// thread that made it, and the two would take turns there until the
// scheduler moves one: work done beside a busy thread keeps off its
// processor from the start. The returned thread joins when destroyed.
template <class Work>
std::jthread startBeside(int processor, Work work)
{
    return std::jthread([processor, work = std::move(work)]() mutable {
        keepOffProcessor(processor);
        work();
    });
}

// Work handed to a thread that is already running beside the main thread
// (one the start-up made for its own reading, with the font system ready on
// it), for the time that thread serves. Posted work runs there in order.
class ServedBeside {
public:
    // From now on, work posted is kept for a thread that calls serve().
    void open();
    // Queues `work` and is true while open; otherwise runs nothing and is
    // false (the caller does the work its own way).
    bool post(std::function<void()> work);
    // Runs what is posted until close(), then returns once nothing is left.
    void serve();
    // No more work is taken; a serve() ends once the queued work is done.
    void close();
    // How much posted work has run, in all.
    std::size_t workRun();

private:
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_queue;
    bool m_open = false;
    std::size_t m_run = 0;
};

// The one the start-up's font thread serves while the first frame is made.
ServedBeside& firstFrameWork();

} // namespace kestrova::platform
