#include "platform/spawn_run.h"

#include "platform/exec_bytes.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QSet>

#include <algorithm>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <linux/ioprio.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ; // NOLINT(readability-redundant-declaration): POSIX declares it nowhere else

namespace kestrova::platform {

namespace {

// How often a run that has written nothing looks at its stop flag.
constexpr int StopLookMs = 100;
// The time since a start a run bounded by its processor time may take, in
// bounds.
constexpr qint64 WallBounds = 20;
// The nice value of work that must never slow what the user waits for.
constexpr int LowestPriority = 19;

// Lowers one thread to the lowest priority, in the processor and in the
// disks (0: the calling thread).
void lowerThread(pid_t thread)
{
    ::setpriority(PRIO_PROCESS, id_t(thread), LowestPriority);
    ::syscall(SYS_ioprio_set, IOPRIO_WHO_PROCESS, thread, IOPRIO_PRIO_VALUE(IOPRIO_CLASS_IDLE, 0));
}

// Lowers a running child to the lowest priority: each of its threads, as
// Linux keeps a priority per thread (a thread it starts meanwhile takes its
// starter's, so the threads are looked at again until none is new).
void lowerChild(pid_t child)
{
    QSet<QString> lowered;
    for (int look = 0; look < 4; ++look) {
        const QStringList threads =
            QDir(QStringLiteral("/proc/%1/task").arg(child)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        bool anyNew = false;
        for (const QString& thread : threads) {
            if (lowered.contains(thread))
                continue;
            lowered.insert(thread);
            anyNew = true;
            lowerThread(pid_t(thread.toLongLong()));
        }
        if (threads.isEmpty()) {
            // Without the threads' list, the child's first thread at least.
            lowerThread(child);
            return;
        }
        if (!anyNew)
            return;
    }
}

// What a child needs between its start and its exec, made before the start:
// the child touches nothing else of the program's memory.
struct Start {
    char* const* argv;
    int output; // the pipe's writing end
    pid_t parent;
    bool lowest = false; // the child lowers itself before its exec
    int error = 0;       // written by the child when its exec failed
};

// The child's side of the start, until its exec: only calls a signal
// handler may make.
[[noreturn]] void becomeChild(Start& start)
{
    // No handler of the program's runs in the child: every signal to its
    // default, then none blocked.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &plain, nullptr);
    // It ends with the program, even one killed outright.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != start.parent)
        ::_exit(127);
    const int input = ::open("/dev/null", O_RDONLY);
    if (input < 0 || ::dup2(input, STDIN_FILENO) < 0 || ::dup2(start.output, STDOUT_FILENO) < 0
        || ::dup2(start.output, STDERR_FILENO) < 0) {
        start.error = errno;
        ::_exit(127);
    }
    // The lowest priority from the program's first instruction on: Linux
    // keeps both priorities per thread, and a thread takes its starter's.
    if (start.lowest)
        lowerThread(0);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(start.argv[0], start.argv, environ);
    start.error = errno;
    ::_exit(127);
}

// Starts the child with vfork: it shares the program's memory, this thread
// waiting, until its exec (or its end), so that the start costs no copy of
// the program's page tables. The program's signals are blocked meanwhile,
// so that none reaches a handler of its own in the child.
pid_t startChild(Start& start)
{
    sigset_t all;
    sigfillset(&all);
    sigset_t before;
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    const pid_t child = ::vfork();
    if (child == 0)
        becomeChild(start);
    const int failure = errno;
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = failure;
    return child;
}

} // namespace

RunResult spawnToEnd(const QString& program, const QStringList& arguments, int timeoutMs, const std::atomic<bool>* stop,
                     RunBound bound, const std::atomic<bool>* lower, RunPriority priority)
{
    RunResult result;
    // The program and its arguments by their bytes (a name's bytes that
    // are not UTF-8 among them).
    const ExecStrings argv = argumentBytes(program, arguments);

    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        result.errorMessage = QString::fromLocal8Bit(std::strerror(errno));
        return result;
    }
    Start start{argv.data(), ends[1], ::getpid(), priority == RunPriority::Lowest};
    const pid_t child = startChild(start);
    ::close(ends[1]);
    if (child < 0 || start.error != 0) {
        if (child > 0)
            while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
            }
        ::close(ends[0]);
        result.errorMessage = QString::fromLocal8Bit(std::strerror(child < 0 ? errno : start.error));
        return result;
    }
    result.started = true;

    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    // Until then the run cannot have spent its bound of processor time.
    qint64 deadline = timeoutMs;
    const qint64 wallLimit = bound == RunBound::ProcessorTime ? qint64(timeoutMs) * WallBounds : timeoutMs;
    bool killed = false;
    bool lowered = false;
    char buffer[16384];
    for (;;) {
        if (lower && !lowered && lower->load()) {
            lowerChild(child);
            lowered = true;
        }
        const qint64 elapsed = clock.elapsed();
        if (timeoutMs >= 0 && elapsed >= deadline) {
            const qint64 spent = bound == RunBound::ProcessorTime ? processorTimeMs(child) : elapsed;
            if (spent < 0 || spent >= timeoutMs || elapsed >= wallLimit) {
                ::kill(child, SIGKILL);
                killed = true;
                break;
            }
            // Looked at again once it could have spent the rest.
            deadline = elapsed + std::max<qint64>(timeoutMs - spent, StopLookMs);
        }
        if (stop && stop->load()) {
            ::kill(child, SIGKILL);
            killed = true;
            break;
        }
        int wait = -1;
        if (timeoutMs >= 0)
            wait = int(std::clamp<qint64>(deadline - clock.elapsed(), 0, 1000));
        if (stop || (lower && !lowered))
            wait = wait < 0 ? StopLookMs : std::min(wait, StopLookMs);
        pollfd look{ends[0], POLLIN, 0};
        const int ready = ::poll(&look, 1, wait);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break; // the child's end closed: it has ended, or is ending
        output.append(buffer, qsizetype(got));
    }
    ::close(ends[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.output = QString::fromUtf8(output);
    result.timedOut = killed;
    result.crashed = killed || WIFSIGNALED(status);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

void lowerThisThreadsPriority()
{
    // Linux keeps the priorities for each thread, which the children it
    // starts take.
    lowerThread(pid_t(::syscall(SYS_gettid)));
}

} // namespace kestrova::platform
