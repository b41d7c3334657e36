#include "platform/spawn_run.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <algorithm>
#include <vector>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ; // NOLINT(readability-redundant-declaration): POSIX declares it nowhere else

namespace kestrova::platform {

namespace {

// How often a run that has written nothing looks at its stop flag.
constexpr int StopLookMs = 100;

} // namespace

RunResult spawnToEnd(const QString& program, const QStringList& arguments, int timeoutMs,
                     const std::atomic<bool>* stop)
{
    RunResult result;
    std::vector<QByteArray> texts;
    texts.reserve(std::size_t(arguments.size()) + 1);
    texts.push_back(program.toLocal8Bit());
    for (const QString& argument : arguments)
        texts.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    argv.reserve(texts.size() + 1);
    for (QByteArray& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        result.errorMessage = QString::fromLocal8Bit(std::strerror(errno));
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
    // The child's signals as a new program's: none blocked, none ignored.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(ends[1]);
    if (spawned != 0) {
        ::close(ends[0]);
        result.errorMessage = QString::fromLocal8Bit(std::strerror(spawned));
        return result;
    }
    result.started = true;

    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    bool killed = false;
    char buffer[16384];
    for (;;) {
        if ((stop && stop->load()) || (timeoutMs >= 0 && clock.elapsed() >= timeoutMs)) {
            ::kill(child, SIGKILL);
            killed = true;
            break;
        }
        int wait = StopLookMs;
        if (timeoutMs >= 0)
            wait = int(std::clamp<qint64>(timeoutMs - clock.elapsed(), 0, StopLookMs));
        pollfd look{ends[0], POLLIN, 0};
        const int ready = ::poll(&look, 1, stop ? wait : (timeoutMs >= 0 ? wait : -1));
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
    // Linux keeps a priority for each thread, which the children it starts
    // take.
    ::setpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)), 19);
}

} // namespace kestrova::platform
