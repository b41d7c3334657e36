#pragma once

// The operating system's requests to end the program (SIGTERM, SIGINT,
// SIGHUP) as a Qt signal on the main thread. The signal handler itself only
// writes the signal's number into a pipe; a socket notifier on the main
// thread reads it and emits quitRequested(), so that the program ends
// through its usual quit path (running jobs stopped, settings saved).

#include <QObject>

#include <functional>
#include <string>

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
    // files the end would remove): bounded work, which returns what the
    // terminal is told of it. As the request comes, that thread and the
    // main thread are put before the machine's other work where the system
    // allows it. Armed once; a test program that sends itself the signals
    // does not arm it.
    using LastWork = std::function<std::string()>;
    void endAtTheLatestAfter(int msecs, LastWork lastWork = {});
    static constexpr int EndedByDeadline = 2;

signals:
    void quitRequested(int signalNumber);

private:
    QuitSignals();
    void readPipe();

    QSocketNotifier* notifier_ = nullptr;
};

// Given to every child process before it runs: it receives SIGKILL when the
// thread that started it ends, also when this program is killed outright,
// so that no ffmpeg is left running on its own. Async-signal-safe (runs in
// the child between fork and exec).
void endWithParent(long parentPid);

} // namespace kestrova::platform
