#include "platform/process_runner.h"

#include "platform/exec_bytes.h"
#include "platform/native_names.h"
#include "platform/quit_signals.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QProcess>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <mutex>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace kestrova::platform {

namespace {

// Calls `call` on a later turn of `context`'s thread. What the call carries
// is written on this thread before the post, and Qt's own queue orders the
// two. A ThreadSanitizer build cannot see inside Qt (its libraries are left
// out of the checks), so there the order is told to the sanitizer: the post
// is made under a lock, released to the sanitizer before the lock is let
// go, and the call takes the lock and acquires before it reads anything.
template <typename Call>
void postTo(QObject* context, Call call)
{
#if defined(__SANITIZE_THREAD__)
    static std::mutex handOver;
    const std::lock_guard<std::mutex> posting(handOver);
    QMetaObject::invokeMethod(
        context,
        [call = std::move(call)]() mutable {
            {
                const std::lock_guard<std::mutex> posted(handOver);
                __tsan_acquire(&handOver);
            }
            call();
        },
        Qt::QueuedConnection);
    __tsan_release(&handOver);
#else
    QMetaObject::invokeMethod(context, std::move(call), Qt::QueuedConnection);
#endif
}

QMutex& factoryMutex()
{
    static QMutex mutex;
    return mutex;
}

ProcessRunner::Factory& installedFactory()
{
    static ProcessRunner::Factory factory;
    return factory;
}

} // namespace

std::unique_ptr<ProcessRunner> ProcessRunner::create()
{
    Factory factory;
    {
        QMutexLocker lock(&factoryMutex());
        factory = installedFactory();
    }
    if (factory)
        return factory();
    return std::make_unique<QProcessRunner>();
}

ProcessRunner::Factory ProcessRunner::setFactory(Factory factory)
{
    QMutexLocker lock(&factoryMutex());
    Factory previous = std::move(installedFactory());
    installedFactory() = std::move(factory);
    return previous;
}

namespace {

// How long a paced runner waits for its owner to ask before it reads the
// output as it comes by itself: the owner asks about once a second.
constexpr int UnaskedMs = 2500;
// The room asked for in a paced pipe: a second of a verbose log fits.
constexpr int PacedPipeBytes = 1 << 20;

} // namespace

QString Utf8StreamDecoder::decode(QByteArrayView bytes)
{
    QByteArray text = pending_;
    text.append(bytes);
    pending_.clear();
    // A character whose last bytes have not come yet waits for them.
    if (const qsizetype tail = unfinishedTail(text)) {
        pending_ = text.right(tail);
        text.chop(tail);
    }
    return nameOfNative(text);
}

QProcessRunner::QProcessRunner(QObject* parent) : ProcessRunner(parent), process_(new QProcess(this))
{
    connect(process_, &QProcess::started, this, &ProcessRunner::started);
    connect(process_, &QProcess::readyReadStandardOutput, this, &QProcessRunner::readOutput);
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            closePipe();
            emit startFailed(process_->errorString());
        }
    });
    connect(process_, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        readOutput();
        // The child has ended: all it wrote is in the pipe.
        readPipe();
        closePipe();
        emit finished(exitCode, status == QProcess::CrashExit);
    });
}

QProcessRunner::~QProcessRunner()
{
    process_->disconnect(this);
    if (process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(5000);
    }
    closePipe();
}

void QProcessRunner::doStart(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
                             const QString& workingDirectory)
{
    if (process_->state() != QProcess::NotRunning) {
        emit startFailed(QStringLiteral("A process is already running."));
        return;
    }
    decoder_.reset();
    closePipe();
    // The child ends with this program, even when this program is killed.
    const long self = long(::getpid());
    // QProcess gives the child its program and arguments as UTF-8, every
    // byte of a name that is not UTF-8 made into another: such a child
    // is started by its bytes from the modifier, which QProcess runs
    // last before its own exec (in the working directory). Should that
    // exec fail, QProcess's own runs and tells the failure.
    std::shared_ptr<const NativeStart> native = nativeStartFor(program, arguments, env);
    int childEnd = -1;
    if (paced_ && openPacedPipe(&childEnd)) {
        // Both channels into the pipe, as a merged channel has them.
        process_->setProcessChannelMode(QProcess::ForwardedChannels);
        process_->setChildProcessModifier([self, childEnd, native] {
            endWithParent(self);
            ::dup2(childEnd, STDOUT_FILENO);
            ::dup2(childEnd, STDERR_FILENO);
            if (native)
                native->exec();
        });
    } else {
        process_->setProcessChannelMode(QProcess::MergedChannels);
        process_->setChildProcessModifier([self, native] {
            endWithParent(self);
            if (native)
                native->exec();
        });
    }
    process_->setProcessEnvironment(env);
    process_->setWorkingDirectory(workingDirectory);
    process_->setProgram(program);
    process_->setArguments(arguments);
    process_->start(QIODevice::ReadWrite);
    // The child has its own copy by now (or none came to be).
    if (childEnd >= 0)
        ::close(childEnd);
}

bool QProcessRunner::openPacedPipe(int* childEnd)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    // The child's end stays clear of its standard channels' numbers (a
    // program started with one of them closed gets it from pipe2), which
    // its dup2 calls would otherwise leave closed at its exec.
    if (ends[1] <= STDERR_FILENO) {
        const int moved = ::fcntl(ends[1], F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        ::close(ends[1]);
        ends[1] = moved;
    }
    if (ends[1] < 0 || ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK) != 0) {
        ::close(ends[0]);
        if (ends[1] >= 0)
            ::close(ends[1]);
        return false;
    }
    ::fcntl(ends[0], F_SETPIPE_SZ, PacedPipeBytes);
    pipeCapacity_ = std::max(::fcntl(ends[0], F_GETPIPE_SZ), 4096);
    pipe_ = ends[0];
    *childEnd = ends[1];
    pipeNotifier_ = new QSocketNotifier(qintptr(pipe_), QSocketNotifier::Read, this);
    pipeNotifier_->setEnabled(false);
    connect(pipeNotifier_, &QSocketNotifier::activated, this, &QProcessRunner::readPipe);
    if (!unaskedTimer_) {
        unaskedTimer_ = new QTimer(this);
        unaskedTimer_->setSingleShot(true);
        unaskedTimer_->setInterval(UnaskedMs);
        connect(unaskedTimer_, &QTimer::timeout, this, [this] {
            if (pipeNotifier_)
                pipeNotifier_->setEnabled(true);
        });
    }
    unaskedTimer_->start();
    readSinceLook_ = 0;
    sinceLook_.start();
    return true;
}

void QProcessRunner::readWaiting()
{
    if (pipe_ < 0)
        return;
    unaskedTimer_->start();
    readPipe();
    // Reading as the output comes while much of it comes (a verbose log),
    // so that the child is not held up by a full pipe between two asks.
    if (pipeNotifier_ && sinceLook_.elapsed() >= 500) {
        pipeNotifier_->setEnabled(readSinceLook_ * 4 >= pipeCapacity_);
        readSinceLook_ = 0;
        sinceLook_.start();
    }
}

void QProcessRunner::readPipe()
{
    if (pipe_ < 0)
        return;
    QByteArray bytes;
    bool ended = false;
    // Through a piece on the stack: most reads find a status line or two,
    // or nothing. At most a few pipes' worth at a time: a child writing as
    // fast as we read leaves the rest to the next turn of the event loop.
    char piece[16 * 1024];
    while (bytes.size() < 4 * pipeCapacity_) {
        const ssize_t n = ::read(pipe_, piece, sizeof piece);
        if (n > 0) {
            bytes.append(piece, qsizetype(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // The end of the output (every writer has closed it), or nothing
        // more for now.
        ended = n == 0;
        break;
    }
    readSinceLook_ += bytes.size();
    if (ended)
        closePipe();
    emitText(bytes);
}

void QProcessRunner::closePipe()
{
    if (pipeNotifier_) {
        pipeNotifier_->setEnabled(false);
        pipeNotifier_->deleteLater();
        pipeNotifier_ = nullptr;
    }
    if (unaskedTimer_)
        unaskedTimer_->stop();
    if (pipe_ >= 0) {
        ::close(pipe_);
        pipe_ = -1;
    }
}

void QProcessRunner::readOutput()
{
    emitText(process_->readAllStandardOutput());
}

void QProcessRunner::emitText(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    const QString text = decoder_.decode(bytes);
    if (!text.isEmpty())
        emit outputReceived(text);
}

void QProcessRunner::writeToStdin(const QByteArray& data)
{
    if (process_->state() == QProcess::NotRunning)
        return;
    process_->write(data);
}

void QProcessRunner::closeStdin()
{
    process_->closeWriteChannel();
}

void QProcessRunner::kill()
{
    if (process_->state() != QProcess::NotRunning)
        process_->kill();
}

qint64 QProcessRunner::processId() const
{
    return process_->processId();
}

bool QProcessRunner::isRunning() const
{
    return process_->state() != QProcess::NotRunning;
}

bool QProcessRunner::waitForFinished(int msecs)
{
    if (process_->state() == QProcess::NotRunning)
        return true;
    if (pipe_ < 0) {
        process_->waitForFinished(msecs);
        return process_->state() == QProcess::NotRunning;
    }
    // A paced pipe is read while waiting: a child that fills it would
    // otherwise wait for us as we wait for it.
    const QDeadlineTimer deadline(msecs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(msecs));
    while (process_->state() != QProcess::NotRunning) {
        readPipe();
        const qint64 left = deadline.remainingTime();
        if (left == 0)
            break;
        process_->waitForFinished(int(left < 0 ? 50 : std::min<qint64>(50, left)));
    }
    return process_->state() == QProcess::NotRunning;
}

qint64 processorTimeMs(qint64 pid)
{
    if (pid <= 0)
        return -1;
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = file.read(4096);
    // The fields after the name, which is in parentheses and may hold any
    // character: state, then the 11th and 12th after it are utime and stime.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    static const long ticks = ::sysconf(_SC_CLK_TCK);
    return (fields[11].toLongLong() + fields[12].toLongLong()) * 1000 / std::max(1L, ticks);
}

// The side of an AsyncRun that lives on the runs' thread.
struct ThreadRunLink {
    // Main thread only: the run to give the result to (null once it is gone).
    QPointer<AsyncRun> owner;
    // The runs' thread only: the process's side while it runs, and whether
    // the owner went before it started.
    class ThreadRun* run = nullptr;
    bool cancelled = false;
};

namespace {

// Starting a process costs the main thread a moment (tens of milliseconds
// on a busy machine): the runs of an installed factory start one per turn
// of the event loop, so that the window and the job timers get their turns
// between them.
struct StartQueue {
    std::deque<QPointer<AsyncRun>> waiting;
    bool armed = false;
};

StartQueue& startQueue()
{
    static StartQueue queue;
    return queue;
}

bool factoryInstalled()
{
    QMutexLocker lock(&factoryMutex());
    return bool(installedFactory());
}

} // namespace

// One process from its start to its result, gathered on the thread it was
// made on; deleting it kills the process if it still runs.
class RunGathering : public QObject {
public:
    using Deliver = std::function<void(const RunResult& result)>;

    RunGathering(std::unique_ptr<ProcessRunner> runner, Deliver deliver)
        : runner_(std::move(runner)), deliver_(std::move(deliver))
    {
        ProcessRunner* r = runner_.get();
        connect(r, &ProcessRunner::started, this, [this] { result_.started = true; });
        connect(r, &ProcessRunner::outputReceived, this, [this](const QString& chunk) { result_.output += chunk; });
        connect(r, &ProcessRunner::startFailed, this, [this](const QString& message) {
            result_.errorMessage = message;
            end();
        });
        connect(r, &ProcessRunner::finished, this, [this](int exitCode, bool crashed) {
            result_.exitCode = exitCode;
            result_.crashed = crashed || result_.timedOut;
            end();
        });
    }

    ~RunGathering() override
    {
        runner_->disconnect(this);
        runner_->kill();
    }

    void start(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
               const RunLimit& limit)
    {
        limit_ = limit;
        if (limit.ms >= 0) {
            timer_.setSingleShot(true);
            connect(&timer_, &QTimer::timeout, this, &RunGathering::lookAtLimit);
            sinceStart_.start();
            timer_.start(limit.ms);
        }
        runner_->start(program, arguments, env);
        runner_->closeStdin();
    }

private:
    // At the bound's time since the start, and after that as long as the
    // child has not spent its processor time.
    void lookAtLimit()
    {
        if (ended_ || !runner_->isRunning())
            return;
        if (limit_.bound == RunBound::ProcessorTime) {
            const qint64 now = sinceStart_.elapsed();
            // A child whose time cannot be read is bounded as by the clock.
            const qint64 spent = processorTimeMs(runner_->processId());
            if (spent >= 0 && spent < limit_.ms) {
                if (spent > spent_) {
                    spent_ = spent;
                    spendingAt_ = now;
                }
                const qint64 stalledFor = now - spendingAt_;
                if (stalledFor < limit_.stalledMs) {
                    // Looked at again once it could have spent the rest
                    // or stalled for good, and at least once a second.
                    const qint64 next = std::min<qint64>(limit_.ms - spent, limit_.stalledMs - stalledFor);
                    timer_.start(int(std::clamp<qint64>(next, MinLookMs, MaxLookMs)));
                    return;
                }
            }
        }
        result_.timedOut = true;
        runner_->kill();
    }

    void end()
    {
        if (ended_)
            return;
        ended_ = true;
        timer_.stop();
        deliver_(result_);
    }

    // How often a run bounded by processor time is looked at, at most and
    // at least.
    static constexpr qint64 MinLookMs = 50;
    static constexpr qint64 MaxLookMs = 1000;

    std::unique_ptr<ProcessRunner> runner_;
    Deliver deliver_;
    QTimer timer_;
    RunLimit limit_ = -1;
    QElapsedTimer sinceStart_;
    // The processor time last seen grown, and when.
    qint64 spent_ = 0;
    qint64 spendingAt_ = 0;
    RunResult result_;
    bool ended_ = false;
};

// A run's process on the runs' thread; it goes once it has handed its
// result over.
class ThreadRun : public RunGathering {
public:
    ThreadRun(std::shared_ptr<ThreadRunLink> link, const Deliver& deliver, QObject* parent)
        : RunGathering(std::make_unique<QProcessRunner>(),
                       [this, deliver](const RunResult& result) {
                           deliver(result);
                           // Never from inside start() or a signal of the runner.
                           deleteLater();
                       }),
          link_(std::move(link))
    {
        setParent(parent);
        link_->run = this;
    }

    ~ThreadRun() override { link_->run = nullptr; }

private:
    std::shared_ptr<ThreadRunLink> link_;
};

namespace {

// The runs' thread: its event loop carries the runs' processes; the runs
// still going when it ends are killed with it.
class RunThread : public QThread {
public:
    RunThread() : context_(new QObject)
    {
        setObjectName(QStringLiteral("child processes"));
        context_->moveToThread(this);
        start();
    }

    ~RunThread() override
    {
        quit();
        wait();
    }

    // Lives on the runs' thread: the parent of its runs, and the receiver of
    // what is asked of them.
    QObject* context() const { return context_; }

protected:
    void run() override
    {
        exec();
        delete context_;
    }

private:
    QObject* context_;
};

RunThread* g_runThread = nullptr;

void endRunThread()
{
    delete g_runThread;
    g_runThread = nullptr;
}

QObject* runThreadContext()
{
    if (!g_runThread) {
        g_runThread = new RunThread;
        // Ended while the application object still exists, before the
        // static objects go.
        qAddPostRoutine(endRunThread);
    }
    return g_runThread->context();
}

} // namespace

void AsyncRun::startNextWaiting()
{
    StartQueue& queue = startQueue();
    queue.armed = false;
    while (!queue.waiting.empty()) {
        const QPointer<AsyncRun> run = queue.waiting.front();
        queue.waiting.pop_front();
        if (run) {
            run->begin();
            break;
        }
    }
    if (!queue.waiting.empty() && !queue.armed) {
        queue.armed = true;
        QTimer::singleShot(0, QCoreApplication::instance(), &AsyncRun::startNextWaiting);
    }
}

AsyncRun::AsyncRun(const QString& program, const QStringList& arguments, RunLimit limit, Done done,
                   const QProcessEnvironment& env)
    : done_(std::move(done)), program_(program), arguments_(arguments), env_(env), limit_(limit)
{
    if (!factoryInstalled()) {
        link_ = std::make_shared<ThreadRunLink>();
        link_->owner = this;
        QObject* context = runThreadContext();
        ThreadRun::Deliver deliver = [link = link_](const RunResult& result) {
            // Back on the main thread, on a turn of its own.
            postTo(QCoreApplication::instance(), [link, result] {
                if (AsyncRun* owner = link->owner)
                    owner->finishWith(result);
            });
        };
        postTo(context, [link = link_, deliver = std::move(deliver), context, program, arguments, env, limit] {
            if (link->cancelled)
                return;
            auto* run = new ThreadRun(link, deliver, context);
            run->start(program, arguments, env, limit);
        });
        return;
    }
    gathering_ = std::make_unique<RunGathering>(ProcessRunner::create(), [this](const RunResult& result) {
        // Never from inside start() or a signal of the runner: the caller
        // sees the result on its own turn of the event loop.
        QMetaObject::invokeMethod(
            this, [this, result] { finishWith(result); }, Qt::QueuedConnection);
    });
    StartQueue& queue = startQueue();
    queue.waiting.emplace_back(this);
    if (!queue.armed) {
        queue.armed = true;
        QTimer::singleShot(0, QCoreApplication::instance(), &AsyncRun::startNextWaiting);
    }
}

void AsyncRun::begin()
{
    gathering_->start(program_, arguments_, env_, limit_);
}

AsyncRun::~AsyncRun()
{
    if (link_) {
        link_->owner = nullptr;
        if (!ending_ && g_runThread) {
            // The process's side goes, and its process with it, on its own
            // thread; a run not started yet never starts.
            postTo(g_runThread->context(), [link = link_] {
                link->cancelled = true;
                delete link->run;
            });
        }
        return;
    }
    // The gathering goes, and its process with it.
}

void AsyncRun::finishWith(const RunResult& result)
{
    ending_ = true;
    // `done` may end the owner of this run: nothing of it is used after.
    Done done = std::move(done_);
    if (done)
        done(result);
}

RunResult runToEnd(const QString& program, const QStringList& arguments, int timeoutMs, const QProcessEnvironment& env)
{
    RunResult result;
    std::unique_ptr<ProcessRunner> runner = ProcessRunner::create();
    bool ended = false;
    QObject::connect(runner.get(), &ProcessRunner::started, [&] { result.started = true; });
    QObject::connect(runner.get(), &ProcessRunner::outputReceived,
                     [&](const QString& chunk) { result.output += chunk; });
    QObject::connect(runner.get(), &ProcessRunner::startFailed,
                     [&](const QString& message) { result.errorMessage = message; });
    QObject::connect(runner.get(), &ProcessRunner::finished, [&](int exitCode, bool crashed) {
        ended = true;
        result.exitCode = exitCode;
        result.crashed = crashed;
    });
    runner->start(program, arguments, env);
    runner->closeStdin();
    if (!runner->waitForFinished(timeoutMs)) {
        result.timedOut = true;
        runner->kill();
        runner->waitForFinished(5000);
    }
    if (result.timedOut && !ended)
        result.crashed = true;
    return result;
}

} // namespace kestrova::platform
