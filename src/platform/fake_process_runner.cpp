/*
 * Plays a scripted run in place of a real process, and hands such runners out through the
 * ProcessRunner factory. A start is logged, then either refused or marked as running, and the
 * script's chunks pass through the decoder to outputReceived. Both a normal end and a kill go
 * through finishWith, which emits finished at most once for each run. FakeRunnerFactory guards its
 * script queue and its lists of runners and logs with one mutex.
 */
#include "platform/fake_process_runner.h"

#include <QMutexLocker>

namespace kestrova::platform {

FakeProcessRunner::FakeProcessRunner(FakeScript script, QObject* parent)
    : ProcessRunner(parent), script_(std::move(script))
{}

void FakeProcessRunner::doStart(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
                                const QString& workingDirectory)
{
    // Logged before either refusal, so the log also holds starts that ended in startFailed.
    log_->starts.append({program, arguments, env, workingDirectory});
    if (running_) {
        emit startFailed(QStringLiteral("A process is already running."));
        return;
    }
    if (script_.failToStart) {
        emit startFailed(script_.startFailureMessage);
        return;
    }
    // The state is reset before started is emitted, so a slot on that signal may already write or
    // kill. If it kills the run, the finish() below finds nothing running and does nothing.
    running_ = true;
    nextChunk_ = 0;
    decoder_.reset();
    emit started();
    if (script_.playback == FakeScript::Playback::Immediate)
        finish();
}

bool FakeProcessRunner::step()
{
    if (!running_ || nextChunk_ >= script_.chunks.size())
        return false;
    // A chunk counts as played even when it decodes to no text: true means a chunk was consumed,
    // and playAll relies on that to go on past it.
    const QString text = decoder_.decode(script_.chunks.at(nextChunk_++));
    if (!text.isEmpty())
        emit outputReceived(text);
    return true;
}

void FakeProcessRunner::playAll()
{
    while (step()) {
    }
}

void FakeProcessRunner::finish()
{
    playAll();
    finishWith(script_.exitCode, script_.crashed);
}

void FakeProcessRunner::finishWith(int exitCode, bool crashed)
{
    // A slot on outputReceived may have ended the run while finish() was still playing; this keeps
    // finished from being emitted a second time.
    if (!running_)
        return;
    running_ = false;
    emit finished(exitCode, crashed);
}

void FakeProcessRunner::writeToStdin(const QByteArray& data)
{
    log_->stdinWrites.append(data);
    if (running_ && script_.finishOnQuit && data.contains('q'))
        finish();
}

void FakeProcessRunner::closeStdin()
{
    log_->stdinClosed = true;
}

void FakeProcessRunner::kill()
{
    ++log_->killCalls;
    finishWith(KilledExitCode, true);
}

bool FakeProcessRunner::waitForFinished(int)
{
    if (!running_)
        return true;
    // The run stays active here, and the time limit plays no part: a script that hangs gives up at
    // once.
    if (script_.hangs)
        return false;
    finish();
    return true;
}

FakeRunnerFactory::FakeRunnerFactory(FakeScript defaultScript) : defaultScript_(std::move(defaultScript))
{
    previous_ = ProcessRunner::setFactory([this]() -> std::unique_ptr<ProcessRunner> {
        QMutexLocker lock(&mutex_);
        // With A and B queued, the first two runners get A and B and the third gets the default
        // script.
        const FakeScript script = queued_.isEmpty() ? defaultScript_ : queued_.takeFirst();
        auto runner = std::make_unique<FakeProcessRunner>(script);
        runners_.emplace_back(runner.get());
        logs_.push_back(runner->sharedLog());
        return runner;
    });
}

FakeRunnerFactory::~FakeRunnerFactory()
{
    // Factories that overlap must be destroyed in reverse order of creation, since each puts back
    // the one it found.
    ProcessRunner::setFactory(std::move(previous_));
}

void FakeRunnerFactory::setDefaultScript(const FakeScript& script)
{
    QMutexLocker lock(&mutex_);
    defaultScript_ = script;
}

void FakeRunnerFactory::enqueueScript(const FakeScript& script)
{
    QMutexLocker lock(&mutex_);
    queued_.append(script);
}

int FakeRunnerFactory::createdCount() const
{
    QMutexLocker lock(&mutex_);
    return int(logs_.size());
}

FakeProcessRunner* FakeRunnerFactory::runner(int i) const
{
    QMutexLocker lock(&mutex_);
    return i >= 0 && size_t(i) < runners_.size() ? runners_[size_t(i)].data() : nullptr;
}

std::shared_ptr<const FakeRunLog> FakeRunnerFactory::log(int i) const
{
    QMutexLocker lock(&mutex_);
    return i >= 0 && size_t(i) < logs_.size() ? logs_[size_t(i)] : nullptr;
}

} // namespace kestrova::platform
