#include "platform/process_runner.h"

#include "platform/quit_signals.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <deque>
#include <mutex>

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

QProcessRunner::QProcessRunner(QObject* parent) : ProcessRunner(parent), process_(new QProcess(this))
{
    process_->setProcessChannelMode(QProcess::MergedChannels);
    // The child ends with this program, even when this program is killed.
    const long self = long(::getpid());
    process_->setChildProcessModifier([self] { endWithParent(self); });
    connect(process_, &QProcess::started, this, &ProcessRunner::started);
    connect(process_, &QProcess::readyReadStandardOutput, this, &QProcessRunner::readOutput);
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            emit startFailed(process_->errorString());
    });
    connect(process_, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        readOutput();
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
}

void QProcessRunner::doStart(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
                             const QString& workingDirectory)
{
    if (process_->state() != QProcess::NotRunning) {
        emit startFailed(QStringLiteral("A process is already running."));
        return;
    }
    decoder_.reset();
    process_->setProcessEnvironment(env);
    process_->setWorkingDirectory(workingDirectory);
    process_->setProgram(program);
    process_->setArguments(arguments);
    process_->start(QIODevice::ReadWrite);
}

void QProcessRunner::readOutput()
{
    const QByteArray bytes = process_->readAllStandardOutput();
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

bool QProcessRunner::isRunning() const
{
    return process_->state() != QProcess::NotRunning;
}

bool QProcessRunner::waitForFinished(int msecs)
{
    if (process_->state() == QProcess::NotRunning)
        return true;
    process_->waitForFinished(msecs);
    return process_->state() == QProcess::NotRunning;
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

    void start(const QString& program, const QStringList& arguments, const QProcessEnvironment& env, int timeoutMs)
    {
        if (timeoutMs >= 0) {
            timer_.setSingleShot(true);
            connect(&timer_, &QTimer::timeout, this, [this] {
                if (ended_ || !runner_->isRunning())
                    return;
                result_.timedOut = true;
                runner_->kill();
            });
            timer_.start(timeoutMs);
        }
        runner_->start(program, arguments, env);
        runner_->closeStdin();
    }

private:
    void end()
    {
        if (ended_)
            return;
        ended_ = true;
        timer_.stop();
        deliver_(result_);
    }

    std::unique_ptr<ProcessRunner> runner_;
    Deliver deliver_;
    QTimer timer_;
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

AsyncRun::AsyncRun(const QString& program, const QStringList& arguments, int timeoutMs, Done done,
                   const QProcessEnvironment& env)
    : done_(std::move(done)), program_(program), arguments_(arguments), env_(env), timeoutMs_(timeoutMs)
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
        postTo(context, [link = link_, deliver = std::move(deliver), context, program, arguments, env, timeoutMs] {
            if (link->cancelled)
                return;
            auto* run = new ThreadRun(link, deliver, context);
            run->start(program, arguments, env, timeoutMs);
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
    gathering_->start(program_, arguments_, env_, timeoutMs_);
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
