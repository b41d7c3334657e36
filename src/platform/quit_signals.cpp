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
#include <sys/syscall.h>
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

// Appends `text` to what `out` holds (`used` of `room` bytes), as far as it
// fits.
void append(char* out, size_t& used, size_t room, const char* text)
{
    for (; *text != '\0' && used < room; ++text)
        out[used++] = *text;
}

} // namespace

void putThreadsFirstForTheEnd()
{
    const int tasks = ::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (tasks < 0) {
        putFirstForTheEnd(::getpid());
        return;
    }
    // The folder's entries as the system gives them, read into a buffer of
    // its own (no allocation): one per thread, named by its id.
    alignas(8) char entries[4096];
    for (;;) {
        const long got = ::syscall(SYS_getdents64, tasks, entries, sizeof entries);
        if (got <= 0)
            break;
        for (long at = 0; at < got;) {
            struct Entry {
                ino64_t inode;
                off64_t next;
                unsigned short length;
                unsigned char type;
                char name[1];
            };
            const auto* entry = reinterpret_cast<const Entry*>(entries + at);
            pid_t thread = 0;
            bool number = entry->name[0] != '\0';
            for (const char* c = entry->name; *c != '\0' && number; ++c) {
                number = *c >= '0' && *c <= '9';
                thread = thread * 10 + (*c - '0');
            }
            if (number)
                putFirstForTheEnd(thread);
            if (entry->length == 0)
                break;
            at += entry->length;
        }
    }
    ::close(tasks);
}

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
    // needs nothing of the main thread, which may be stuck. It waits before
    // the machine's other work from the start, which costs nothing while it
    // waits: a busy machine does not keep it from the request, nor from the
    // deadline.
    std::thread([readEnd = fds[0], msecs, lastWork = std::move(lastWork)] {
        putFirstForTheEnd(pid_t(::gettid()));
        unsigned char byte = 0;
        while (::read(readEnd, &byte, 1) < 0 && errno == EINTR) {
        }
        const auto asked = std::chrono::steady_clock::now();
        putThreadsFirstForTheEnd();
        std::this_thread::sleep_until(asked + std::chrono::milliseconds(msecs));
        // From here on nothing is allocated and nothing waits: the words
        // go into a buffer of the thread's own.
        char told[1024];
        size_t used = 0;
        constexpr size_t room = sizeof told - 1;
        append(told, used, room, "Kestrova did not end within its time: ended by its deadline");
        const size_t done = lastWork ? std::min(lastWork(told + used, room - used), room - used) : 0;
        used += done;
        if (done == 0)
            append(told, used, room, "; the next start puts right what it left.");
        told[used++] = '\n';
        // The threads made since the request go first as well: the end
        // takes each of them down.
        putThreadsFirstForTheEnd();
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, told, used);
        ::_exit(EndedByDeadline);
    }).detach();
    g_deadlinePipe.store(fds[1]);
}

bool QuitSignals::requestQuit()
{
    if (g_pipe[1] < 0)
        return false;
    onQuitSignal(0);
    return true;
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
