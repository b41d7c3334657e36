#pragma once

// The operating system's requests to end the program (SIGTERM, SIGINT,
// SIGHUP) as a Qt signal on the main thread. The signal handler itself only
// writes the signal's number into a pipe; a socket notifier on the main
// thread reads it and emits quitRequested(), so that the program ends
// through its usual quit path (running jobs stopped, settings saved).

#include <QObject>

#include <cstddef>
#include <functional>

class QSocketNotifier;

namespace kestrova::platform {

class QuitSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers once and returns the one instance (main thread,
    // after the application object exists). False from isInstalled() when
    // the pipe could not be made; the signals then keep their defaults.
    static QuitSignals& install();
    bool isInstalled() const { return notifier_ != nullptr; }

    // The program's promise to end: `msecs` after the first request the
    // process ends (exit code EndedByDeadline) even when its main thread
    // is stuck or given no processor, and cannot take the request. Its
    // children end with it (endWithParent). At the deadline its thread
    // first does `lastWork` itself, whatever the main thread is doing (the
    // files the end would remove): bounded work that allocates nothing
    // and waits on nothing it does not bound itself; it writes what the
    // terminal is told of it into `text` (at most `room` bytes, no NUL
    // needed) and returns how many bytes it wrote. The thread waits for
    // the request beside the program from the start, before the machine's
    // other work; as the request comes, every thread of the program is put
    // there too (putThreadsFirstForTheEnd). Armed once; a test program
    // that sends itself the signals does not arm it.
    using LastWork = std::function<size_t(char* text, size_t room)>;
    void endAtTheLatestAfter(int msecs, LastWork lastWork = {});
    // The user's own request to end the program the way the signals end it
    // (a stopped job that cannot end holds no window's close): the deadline
    // counts from now, and quitRequested(0) comes on a later turn. False,
    // with nothing done, where the handlers are not installed.
    static bool requestQuit();
    static constexpr int EndedByDeadline = 2;

signals:
    void quitRequested(int signalNumber);

private:
    QuitSignals();
    void readPipe();

    QSocketNotifier* notifier_ = nullptr;
};

// Every thread of this program goes before the machine's other work for
// the little time left, where the system lets it raise a thread's priority
// (a privilege, or a nice limit that allows it): the threads the end waits
// for, and every thread the process's end takes down. It allocates
// nothing; the end calls it again just before the process goes, for the
// threads made since the request.
void putThreadsFirstForTheEnd();

// Given to every child process before it runs: it receives SIGKILL when the
// thread that started it ends, also when this program is killed outright,
// so that no ffmpeg is left running on its own. Async-signal-safe (runs in
// the child between fork and exec).
void endWithParent(long parentPid);

} // namespace kestrova::platform
