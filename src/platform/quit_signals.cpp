#include "platform/quit_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace kestrova::platform {

namespace {

int g_pipe[2] = {-1, -1};

extern "C" void onQuitSignal(int number)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full pipe already holds a request; nothing is lost by dropping this one.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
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
