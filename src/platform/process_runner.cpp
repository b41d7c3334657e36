#include "platform/process_runner.h"

#include "platform/quit_signals.h"

#include <QMutex>
#include <QMutexLocker>
#include <QProcess>

#include <unistd.h>

namespace kestrova::platform {

namespace {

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

void QProcessRunner::doStart(const QString& program, const QStringList& arguments,
                             const QProcessEnvironment& env, const QString& workingDirectory)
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

RunResult runToEnd(const QString& program, const QStringList& arguments, int timeoutMs,
                   const QProcessEnvironment& env)
{
    RunResult result;
    std::unique_ptr<ProcessRunner> runner = ProcessRunner::create();
    bool ended = false;
    QObject::connect(runner.get(), &ProcessRunner::started, [&] { result.started = true; });
    QObject::connect(runner.get(), &ProcessRunner::outputReceived, [&](const QString& chunk) { result.output += chunk; });
    QObject::connect(runner.get(), &ProcessRunner::startFailed, [&](const QString& message) {
        result.errorMessage = message;
    });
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
