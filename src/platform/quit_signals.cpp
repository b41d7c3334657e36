#include "platform/quit_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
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

void QuitSignals::endAtTheLatestAfter(int msecs)
{
    if (g_deadlinePipe.load() >= 0)
        return;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return;
    // The thread waits for the first request, then for the deadline; it
    // needs nothing of the main thread, which may be stuck.
    std::thread([readEnd = fds[0], msecs] {
        unsigned char byte = 0;
        while (::read(readEnd, &byte, 1) < 0 && errno == EINTR) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(msecs));
        static const char told[] = "Kestrova did not end within its time: ended by its deadline; the next start "
                                   "puts right what it left.\n";
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, told, sizeof told - 1);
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
