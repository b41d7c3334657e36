#include "platform/quit_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace kestrova::platform {

namespace {

int g_pipe[2] = {-1, -1};
// The write end of the deadline's pipe once it is armed, else -1.
std::atomic<int> g_deadlinePipe{-1};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void onQuitSignal(int number)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full pipe already holds a request; nothing is lost by dropping this one.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    if (const int deadline = g_deadlinePipe.load(); deadline >= 0) [[maybe_unused]]
        const ssize_t told = ::write(deadline, &byte, 1);
    errno = saved;
}

// The quit's threads go before the machine's other work for the little time
// left, where the system lets this program raise a thread's priority (a
// privilege, or a nice limit that allows it); otherwise they stay as they
// are. The main thread's is its process id.
void putFirstForTheEnd(pid_t thread)
{
    constexpr int kEndNice = -10;
    errno = 0;
    const int now = ::getpriority(PRIO_PROCESS, id_t(thread));
    if (errno != 0 || now <= kEndNice)
        return;
    if (::setpriority(PRIO_PROCESS, id_t(thread), kEndNice) == 0)
        return;
    // Without the privilege, as far as the nice limit allows.
    struct ::rlimit limit {};
    if (::getrlimit(RLIMIT_NICE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return;
    const int lowest = 20 - int(limit.rlim_cur);
    if (lowest < now)
        ::setpriority(PRIO_PROCESS, id_t(thread), std::max(lowest, kEndNice));
}

} // namespace

QuitSignals::QuitSignals()
{
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::readPipe);

    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(number, &action, nullptr);
}

QuitSignals& QuitSignals::install()
{
    static QuitSignals* instance = new QuitSignals();
    return *instance;
}

void QuitSignals::endAtTheLatestAfter(int msecs, LastWork lastWork)
{
    if (g_deadlinePipe.load() >= 0)
        return;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return;
    // The thread waits for the first request, then for the deadline; it
    // needs nothing of the main thread, which may be stuck.
    std::thread([readEnd = fds[0], msecs, lastWork = std::move(lastWork)] {
        unsigned char byte = 0;
        while (::read(readEnd, &byte, 1) < 0 && errno == EINTR) {
        }
        const auto asked = std::chrono::steady_clock::now();
        putFirstForTheEnd(pid_t(::gettid()));
        putFirstForTheEnd(::getpid());
        std::this_thread::sleep_until(asked + std::chrono::milliseconds(msecs));
        const std::string done = lastWork ? lastWork() : std::string();
        const std::string told = "Kestrova did not end within its time: ended by its deadline"
            + (done.empty() ? std::string("; the next start puts right what it left.") : done) + "\n";
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, told.data(), told.size());
        ::_exit(EndedByDeadline);
    }).detach();
    g_deadlinePipe.store(fds[1]);
}

void QuitSignals::readPipe()
{
    unsigned char bytes[16];
    for (;;) {
        const ssize_t n = ::read(g_pipe[0], bytes, sizeof bytes);
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i)
            emit quitRequested(int(bytes[i]));
    }
}

void endWithParent(long parentPid)
{
    // SIGKILL, not SIGTERM: on SIGTERM ffmpeg goes on finishing its file for
    // seconds, and nobody reads that output any more (the next start
    // removes the partial file).
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have gone before the request above took effect.
    if (::getppid() != pid_t(parentPid))
        ::_exit(1);
}

} // namespace kestrova::platform
