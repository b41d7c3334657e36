#pragma once

// A scripted stand-in for ProcessRunner, for tests of the subsystems that
// run programs. It starts nothing; it records what it was asked to do and
// plays back scripted output and an exit code.

#include "platform/process_runner.h"

#include <QByteArrayList>
#include <QList>
#include <QMutex>
#include <QPointer>

#include <memory>
#include <vector>

namespace kestrova::platform {

struct FakeScript {
    enum class Playback {
        Immediate, // start() plays every chunk and finishes at once
        Manual,    // the test calls step() / finish() / finishWith()
    };
    QList<QByteArray> chunks; // raw output bytes, decoded like real output
    int exitCode = 0;
    bool crashed = false;
    bool failToStart = false;
    QString startFailureMessage = QStringLiteral("The program could not be started.");
    Playback playback = Playback::Immediate;
    bool finishOnQuit = false; // a "q" on the input ends the run (plays the rest, then exitCode)
    bool hangs = false;        // waitForFinished() gives up instead of running to the end
};

struct FakeStartCall {
    QString program;
    QStringList arguments;
    QProcessEnvironment environment;
    QString workingDirectory;
};

struct FakeRunLog {
    QList<FakeStartCall> starts;
    QByteArrayList stdinWrites;
    bool stdinClosed = false;
    int killCalls = 0;

    QByteArray stdinData() const { return stdinWrites.join(); }
};

class FakeProcessRunner : public ProcessRunner {
    Q_OBJECT
public:
    explicit FakeProcessRunner(FakeScript script = {}, QObject* parent = nullptr);

    void setScript(const FakeScript& script) { script_ = script; }
    const FakeScript& script() const { return script_; }
    const FakeRunLog& log() const { return *log_; }
    std::shared_ptr<const FakeRunLog> sharedLog() const { return log_; }

    // Manual playback.
    bool step();    // plays the next chunk; false when none is left or not running
    void playAll(); // plays every remaining chunk
    void finish();  // plays the rest, then ends with the script's exit code
    void finishWith(int exitCode, bool crashed);
    qsizetype remainingChunks() const { return script_.chunks.size() - nextChunk_; }

    // Exit code reported when the fake is killed (crashed is then true).
    static constexpr int KilledExitCode = 9;

    void writeToStdin(const QByteArray& data) override;
    void closeStdin() override;
    void kill() override;
    bool isRunning() const override { return running_; }
    bool waitForFinished(int msecs) override;

protected:
    void doStart(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
                 const QString& workingDirectory) override;

private:
    FakeScript script_;
    std::shared_ptr<FakeRunLog> log_ = std::make_shared<FakeRunLog>();
    Utf8StreamDecoder decoder_;
    qsizetype nextChunk_ = 0;
    bool running_ = false;
};

// Installs a factory that makes every ProcessRunner::create() return a
// FakeProcessRunner, for as long as it lives; the previous factory comes back
// when it is destroyed. Runners take queued scripts in order, then the
// default script.
class FakeRunnerFactory {
public:
    explicit FakeRunnerFactory(FakeScript defaultScript = {});
    ~FakeRunnerFactory();
    FakeRunnerFactory(const FakeRunnerFactory&) = delete;
    FakeRunnerFactory& operator=(const FakeRunnerFactory&) = delete;

    void setDefaultScript(const FakeScript& script);
    void enqueueScript(const FakeScript& script);

    int createdCount() const;
    // The i-th runner made (nullptr once its owner deleted it).
    FakeProcessRunner* runner(int i) const;
    // Its log, which stays readable after the runner is gone.
    std::shared_ptr<const FakeRunLog> log(int i) const;

private:
    mutable QMutex mutex_;
    FakeScript defaultScript_;
    QList<FakeScript> queued_;
    std::vector<QPointer<FakeProcessRunner>> runners_;
    std::vector<std::shared_ptr<const FakeRunLog>> logs_;
    ProcessRunner::Factory previous_;
};

} // namespace kestrova::platform
