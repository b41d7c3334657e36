/*
 * Pins threads away from a given processor and passes work between threads. Work goes from post()
 * through a queue guarded by one mutex to the thread inside serve(), which runs it in order;
 * open() must come before post(), and close() lets serve() drain the queue and return.
 */
#include "platform/thread_beside.h"

#if defined(__linux__)
#include <sched.h>
#endif

namespace kestrova::platform {

int currentProcessor()
{
#if defined(__linux__)
    return sched_getcpu();
#else
    return -1;
#endif
}

void keepOffProcessor(int processor)
{
#if defined(__linux__)
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // With a single allowed processor the mask stays as it is, since clearing it would leave none.
    if (processor < 0 || sched_getaffinity(0, sizeof allowed, &allowed) != 0 || !CPU_ISSET(processor, &allowed)
        || CPU_COUNT(&allowed) < 2)
        return;
    CPU_CLR(processor, &allowed);
    sched_setaffinity(0, sizeof allowed, &allowed);
#else
    (void)processor;
#endif
}

void ServedBeside::open()
{
    std::lock_guard lock(m_mutex);
    m_open = true;
}

bool ServedBeside::post(std::function<void()> work)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_open)
            return false;
        m_queue.push_back(std::move(work));
    }
    m_posted.notify_one();
    return true;
}

void ServedBeside::serve()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_posted.wait(lock, [this] { return !m_queue.empty() || !m_open; });
        if (m_queue.empty())
            return;
        std::function<void()> work = std::move(m_queue.front());
        m_queue.pop_front();
        // Unlocked while it runs, so the work may itself call post().
        lock.unlock();
        work();
        lock.lock();
        ++m_run;
    }
}

void ServedBeside::close()
{
    {
        std::lock_guard lock(m_mutex);
        m_open = false;
    }
    m_posted.notify_all();
}

std::size_t ServedBeside::workRun()
{
    std::lock_guard lock(m_mutex);
    return m_run;
}

ServedBeside& firstFrameWork()
{
    static ServedBeside work;
    return work;
}

} // namespace kestrova::platform
