#pragma once

// Child processes: every program is started directly with its argument list,
// never through a shell.

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QProcess;
class QSocketNotifier;
class QTimer;

namespace kestrova::platform {

// Decodes a byte stream of UTF-8 in pieces; a character split across two
// pieces comes out whole with the second piece. Bytes that are not UTF-8 (a
// Latin-1 file name ffmpeg prints) are kept as native_names.h keeps them, so
// that a name read from a child's output is the file's own.
class Utf8StreamDecoder {
public:
    QString decode(QByteArrayView bytes);
    void reset() { pending_.clear(); }

private:
    QByteArray pending_; // the start of a character cut at a piece's end
};

// One child process.
//
// Signals may be emitted from inside start(), writeToStdin(), kill() and
// waitForFinished() as well as from the event loop; callers must not rely on
// them arriving only later.
//
// To stop a job: requestQuit() on its own runner, then kill() that runner if
// it does not end. Processes are never stopped by program name.
class ProcessRunner : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<std::unique_ptr<ProcessRunner>()>;

    explicit ProcessRunner(QObject* parent = nullptr) : QObject(parent) {}
    ~ProcessRunner() override = default;

    // Creates a runner through the installed factory (a QProcessRunner unless
    // a test installed another one).
    static std::unique_ptr<ProcessRunner> create();
    // Installs a factory and returns the previous one; an empty factory
    // restores the default.
    static Factory setFactory(Factory factory);

    // Starts `program` with `arguments` as they stand. An empty working
    // directory keeps the current one. Emits started() or startFailed().
    void start(const QString& program, const QStringList& arguments,
               const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
               const QString& workingDirectory = {})
    {
        doStart(program, arguments, env, workingDirectory);
    }

    virtual void writeToStdin(const QByteArray& data) = 0;
    virtual void closeStdin() = 0;
    // Asks ffmpeg to end (it reads "q" from its input).
    void requestQuit() { writeToStdin(QByteArrayLiteral("q")); }
    // Kills this runner's own process (not its children, nothing else).
    virtual void kill() = 0;
    virtual bool isRunning() const = 0;
    // Waits at most `msecs` (-1: no limit) for the process to end; true when
    // it is not running any more.
    virtual bool waitForFinished(int msecs) = 0;
    // The id of the running process; 0 when there is none (or the runner
    // runs no process of the system's).
    virtual qint64 processId() const { return 0; }

    // Output read at the owner's pace (set before start()): a runner that
    // can is not woken by every piece of output the process writes (an
    // encoder's status line twice a second); what has come is read when
    // the owner calls readWaiting(), which it does about once a second,
    // and all of it before finished(). When much comes at once, or the
    // owner has not asked for a while, the runner reads as it comes again,
    // so that the process never waits on a full pipe for long. A runner
    // that cannot keeps reading as the output comes.
    virtual void setPacedOutput(bool paced) { Q_UNUSED(paced); }
    // Reads the output that has come so far (outputReceived), when paced.
    virtual void readWaiting() {}

signals:
    void started();
    // Merged standard output and error, decoded as UTF-8.
    void outputReceived(const QString& chunk);
    // `crashed` is true when the process was killed or died from a signal;
    // exitCode is only meaningful when it is false.
    void finished(int exitCode, bool crashed);
    void startFailed(const QString& message);

protected:
    virtual void doStart(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
                         const QString& workingDirectory) = 0;
};

// The real runner on QProcess: merged channels, input pipe open for writing.
class QProcessRunner : public ProcessRunner {
    Q_OBJECT
public:
    explicit QProcessRunner(QObject* parent = nullptr);
    ~QProcessRunner() override;

    void writeToStdin(const QByteArray& data) override;
    void closeStdin() override;
    void kill() override;
    bool isRunning() const override;
    bool waitForFinished(int msecs) override;
    qint64 processId() const override;
    void setPacedOutput(bool paced) override { paced_ = paced; }
    void readWaiting() override;

protected:
    void doStart(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
                 const QString& workingDirectory) override;

private:
    void readOutput();
    // Paced output: the child writes both its channels into a pipe of ours,
    // read when asked (readWaiting) or, while its notifier is on, as it
    // comes.
    bool openPacedPipe(int* childEnd);
    void readPipe();
    void closePipe();
    void emitText(const QByteArray& bytes);

    QProcess* process_ = nullptr;
    Utf8StreamDecoder decoder_;
    bool paced_ = false;
    int pipe_ = -1;
    qint64 pipeCapacity_ = 0;
    QSocketNotifier* pipeNotifier_ = nullptr;
    // Runs out when the owner has not asked for a while: the runner then
    // reads as the output comes until the owner asks again.
    QTimer* unaskedTimer_ = nullptr;
    // What was read since the runner last looked at how much comes, and
    // when that was.
    qint64 readSinceLook_ = 0;
    QElapsedTimer sinceLook_;
};

struct RunResult {
    bool started = false;
    bool timedOut = false;
    int exitCode = -1;
    bool crashed = false;
    QString output;       // merged standard output and error
    QString errorMessage; // set when the program could not be started
};

// Runs a program to its end through ProcessRunner::create(), with its input
// closed. After timeoutMs (-1: no limit) the process is killed and timedOut set.
RunResult runToEnd(const QString& program, const QStringList& arguments, int timeoutMs,
                   const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());

// How a run's time is bounded: by the time since its start, or by the
// processor time the child itself has spent (a child that waits for a
// processor on a busy machine, or at a low priority, is not taken for one
// that does not end).
enum class RunBound { Wall, ProcessorTime };

// The processor time a running process has spent so far, all its threads
// together, in milliseconds; -1 when it cannot be read (no such process).
qint64 processorTimeMs(qint64 pid);

// The bound of an AsyncRun: `ms` (-1: none) of the time since its start,
// or, bounded by processor time, of the processor time its child has spent,
// once as much time has passed since its start (a child that decodes on
// several threads is let run as long as the bound). A child so bounded
// that spends no processor time at all for `stalledMs` on end, stopped or
// waiting on something that does not answer, is ended then too: a child
// that waits its turn on a busy machine is never without processor time
// that long.
struct RunLimit {
    static constexpr int DefaultStalledMs = 60000;

    // The time since the start. Not explicit: a time alone is that bound.
    // NOLINTNEXTLINE(google-explicit-constructor,hicpp-explicit-conversions)
    RunLimit(int wallMs) : ms(wallMs) {}
    static RunLimit processorTime(int ms, int stalledMs = DefaultStalledMs)
    {
        RunLimit limit(ms);
        limit.bound = RunBound::ProcessorTime;
        limit.stalledMs = stalledMs;
        return limit;
    }

    int ms = -1;
    RunBound bound = RunBound::Wall;
    int stalledMs = DefaultStalledMs;
};

// The same run without waiting for it, for the main thread: the program
// starts in the order the runs were made, its input closed, and `done`
// gets the result runToEnd would give, on a later turn of the event loop,
// once the process has ended or has been killed at its limit (counted
// from its start; timedOut set). Destroying the run before that kills its
// process (only that one) and drops `done`; `done` itself may let its
// owner release the run only through deleteLater() or a later event.
//
// The real processes start, and their output is read, on a thread of the
// runs' own, never holding the main thread (a start waits until the child
// has begun its program, tens of milliseconds on a busy machine); they end
// with the application. Under an installed runner factory (the tests'
// fakes) the runs go on this thread instead, one start per turn of the
// event loop.
class RunGathering;
struct ThreadRunLink;

class AsyncRun : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const RunResult& result)>;
    AsyncRun(const QString& program, const QStringList& arguments, RunLimit limit, Done done,
             const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());
    ~AsyncRun() override;

private:
    static void startNextWaiting();
    void begin();
    void finishWith(const RunResult& result);

    // The run on the runs' thread; null for a run of an installed factory,
    // which is gathered here instead.
    std::shared_ptr<ThreadRunLink> link_;
    std::unique_ptr<RunGathering> gathering_;
    Done done_;
    QString program_;
    QStringList arguments_;
    QProcessEnvironment env_;
    RunLimit limit_;
    bool ending_ = false;
};

} // namespace kestrova::platform
