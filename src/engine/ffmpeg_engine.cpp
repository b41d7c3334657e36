#include "engine/ffmpeg_engine.h"

#include "batch/time_helpers.h"
#include "check/output_check.h"
#include "check/output_length.h"
#include "engine/analysis_passes.h"
#include "engine/dash_manifest.h"
#include "engine/engine_host.h"
#include "engine/engine_text.h"
#include "engine/markers.h"
#include "engine/output_decoders.h"
#include "engine/running_job_state.h"
#include "engine/second_beat.h"
#include "engine/work_files.h"
#include "ffmpeg/ffmpeg_args.h"
#include "platform/command_text.h"
#include "platform/null_device.h"
#include "platform/path_look.h"
#include "platform/process_runner.h"
#include "platform/user_folders.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/preferences.h"
#include "records/advanced_record.h"
#include "records/batch_item.h"
#include "records/filter_record.h"
#include "records/general_record.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>
#include <exception>
#include <limits>
#include <optional>

namespace kestrova {

namespace {

Q_LOGGING_CATEGORY(engineLog, "kestrova.engine", QtInfoMsg)

using namespace engine;

QString ffmpegPath()
{
    return ffmpegCapabilities().CurrentFFmpegExecutable ? ffmpegCapabilities().CurrentFFmpegExecutable->path()
                                                        : QString();
}

QString sourceOf(const BatchItem& item)
{
    return requireObject(item.sourcePath, "item without a source file").path();
}

} // namespace

struct FFmpegEngine::ActiveRun {
    ActiveRun() = default;
    ActiveRun(const ActiveRun&) = delete;
    ActiveRun& operator=(const ActiveRun&) = delete;
    ~ActiveRun() { leaveBeat(); }
    void leaveBeat()
    {
        if (beat)
            secondBeat().leave(beat);
        beat = 0;
    }

    std::unique_ptr<platform::ProcessRunner> runner;
    ChunkHandler onChunk;
    EndHandler onEnd;
    QString heldBack;
    // A run at ffmpeg's verbose level for its closing counts: what it
    // prints at its own level passes on, the rest is read aside.
    std::optional<LevelledConsole> levels;
    bool stopped = false;
    bool ended = false;
    // ffmpeg's last words (isFfmpegLastWordsLine), once it said them: a
    // run still going a moment later is ended, "q" first, then killed.
    platform::LineAssembler lines;
    QString lastWords;
    bool movedOnSinceLastWords = false;
    bool endedAfterLastWords = false;
    // Its place on the second's beat, where its output is read, and the
    // beat it was read on last (the job's clock reads it first on a beat).
    int beat = 0;
    quint64 readOnBeat = 0;

    // What ffmpeg has written since, once a beat.
    void readOnThisBeat()
    {
        const quint64 now = secondBeat().beats();
        if (!runner || ended || readOnBeat == now)
            return;
        readOnBeat = now;
        runner->readWaiting();
    }
};

FFmpegEngine::FFmpegEngine(Job job, QObject* parent) : QObject(parent), job_(std::move(job)), item_(job_.item)
{
    requireObject(item_, "job without an item");
}

FFmpegEngine::~FFmpegEngine()
{
    abandonActiveRun();
    if (check_)
        check_->leave(false);
}

// ---- Steps -------------------------------------------------------------------

void FFmpegEngine::start()
{
    if (state_ != State::Idle)
        return;
    // The job runs its own plan (its item's build, as the editor left it),
    // its analysis markers filled in this copy.
    plan_ = job_.plan;
    state_ = State::Running;
    advance(Step::Begin);
}

void FFmpegEngine::advance(Step step)
{
    QMetaObject::invokeMethod(
        this, [this, step] { runStep(step); }, Qt::QueuedConnection);
}

template <class F>
void FFmpegEngine::guarded(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        failJob(QString::fromUtf8(e.what()));
    } catch (...) {
        failJob(QStringLiteral("Unexpected failure of the job."));
    }
}

void FFmpegEngine::runStep(Step step)
{
    if (state_ != State::Running)
        return;
    guarded([&] {
        // After a stop request no further measurement, encode or packaging
        // starts; a preview job still reaches its playback.
        const bool skippable = step != Step::Begin && step != Step::Preview && step != Step::End;
        if (skippable && stopRequested()) {
            advance(Step::Preview);
            return;
        }
        switch (step) {
        case Step::Begin:
            beginBody();
            break;
        case Step::Pass:
            runPass();
            break;
        case Step::KindWork:
            runKindWork();
            break;
        case Step::Dash:
            dashStep();
            break;
        case Step::Preview:
            if (job_.is<jobs::Preview>())
                PreviewCode();
            else
                advance(Step::End);
            break;
        case Step::End:
            endBody();
            break;
        }
    });
}

void FFmpegEngine::beginBody()
{
    BatchItem& item = *item_;
    progressmax = 0;
    PreviewIsStopped = false;
    if (job_.is<jobs::Merge>() || job_.is<jobs::Disc>()) {
        // The items the job was set up with, whatever the batch holds now.
        for (const BatchItemPtr& other : job_.inputItems())
            progressmax =
                clampedAdd(progressmax, timeTextWholeSeconds(requireObject(other, "null batch item").PlayTime));
        runningJobState().ProgressMaximum = 100;
    } else if (const std::optional<double> planned = plan_.planned.writtenSeconds(timeTextSeconds(item.PlayTime))) {
        // The plan's span at its filters' speed, as the graphs of its line
        // make it: the status line counts the output's time, so a span
        // slowed twice runs to twice its length.
        progressmax = truncToInteger(*planned);
    } else if (item.EncodeTrimming) {
        const qint64 start = timeTextWholeSeconds(plan_.trimmingStart);
        const qint64 length = timeTextWholeSeconds(plan_.trimmingLength);
        const qint64 duration = timeTextWholeSeconds(item.PlayTime);
        progressmax = length != 0 ? length : clampedSub(duration, start);
    } else {
        progressmax = timeTextWholeSeconds(item.PlayTime);
    }
    item.StatusText = QStringLiteral("Initialize FFmpeg..");
    blackSS_.clear();
    blackT_.clear();
    blackStart_ = 0;
    // What the begin looks at and changes on disk is done beside the window,
    // on values: the job goes on with what it found.
    struct Begun {
        std::optional<QString> refused;
        std::optional<platform::FileIdentity> source;
        RunBeginning begins;
        QString motionData; // the stabilisation's data file, made in the work folder
    };
    auto begun = std::make_shared<Begun>();
    const engine::JobSources sources = engine::jobSourcesOf(job_);
    RunFiles files;
    files.output = item.outputFile ? item.outputFile->path() : QString();
    files.preview = item.outputPreviewFile ? item.outputPreviewFile->path() : QString();
    files.source = item.sourcePath ? item.sourcePath->path() : QString();
    const LinePlan plan = plan_;
    const bool stabilises = findFilter(item, u"Video Stabilization") >= 0;
    whenFoldersAnswer(
        [this, begun] {
            vidStabDataFile_ = begun->motionData;
            beginWith(begun->refused, begun->source, begun->begins);
        },
        [begun, sources, files, plan, stabilises] {
            // A merge or a disc names a source that went away before
            // anything is made, rather than leaving it to ffmpeg's words; a
            // source that is no regular file since it was added (a named
            // pipe in its place) is never handed to ffmpeg: its open would
            // wait for ever.
            begun->refused = engine::sourcesRefusal(sources);
            if (begun->refused)
                return;
            // The file ffmpeg is to read, as it stands before any run opens
            // it.
            if (!files.source.isEmpty())
                begun->source = platform::identityOf(files.source);
            // Nothing is written over that is not kept.
            begun->begins = noteRunFilesBeingWritten(files, plan);
            // The stabilisation's first pass writes its data into a
            // file of the job's own in the work folder.
            if (stabilises)
                begun->motionData = newWorkFile(QStringLiteral("vidstab"), QStringLiteral(".trf"));
        },
        [begun, files] {
            // The job ended meanwhile: what the begin kept goes back.
            if (begun->begins.copy) {
                ::close(begun->begins.copy->from);
                ::close(begun->begins.copy->to);
            }
            if (!begun->refused)
                releaseOutputReservationBeside(files.output);
            if (const QString made = begun->motionData; !made.isEmpty())
                platform::workBeside(nullptr, {made}, [made] { QFile::remove(made); }, {});
        });
}

void FFmpegEngine::beginWith(const std::optional<QString>& refused, const std::optional<platform::FileIdentity>& source,
                             const RunBeginning& begins)
{
    if (refused) {
        sourceRefusedAtStart_ = true;
        refuseStart(*refused);
        return;
    }
    sourceAtBegin_ = source;
    if (const ReservationCleanUp others = takeCleanUpOfOtherPrograms(); others.any())
        engineHost().showMessage(otherProgramsCleanUpMessage(others));
    if (begins.refusal) {
        refuseStart(*begins.refusal);
        return;
    }
    if (begins.copy) {
        copyEarlierFileThenBegin(*begins.copy);
        return;
    }
    beginPasses();
}

void FFmpegEngine::copyEarlierFileThenBegin(EarlierFileCopy copy)
{
    item_->StatusText = QStringLiteral("Keeping a copy of the earlier file..");
    auto* watcher = new QFutureWatcher<std::optional<QString>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        const std::optional<QString> failure = watcher->result();
        watcher->deleteLater();
        if (state_ != State::Running)
            return;
        guarded([&] {
            const std::optional<QString> refused = earlierFileCopied(*item_, failure);
            if (refused && !stopRequested()) {
                refuseStart(*refused);
                return;
            }
            // Stopped meanwhile: the passes are skipped, and the ending
            // gives the earlier file back.
            if (refused) {
                advance(Step::End);
                return;
            }
            item_->StatusText = QStringLiteral("Initialize FFmpeg..");
            beginPasses();
        });
    });
    watcher->setFuture(QtConcurrent::run([copy] { return copyEarlierFile(copy); }));
}

void FFmpegEngine::beginPasses()
{
    planPasses();
    // The begin's answer came on a turn of its own: the first pass (or the
    // encode) starts in it, not behind whatever else the window has queued
    // meanwhile.
    runStep(Step::Pass);
}

void FFmpegEngine::refuseStart(const QString& reason)
{
    refusedAtStart_ = true;
    failJob(reason);
}

void FFmpegEngine::endBody()
{
    if (encodeWork_)
        isReady = encodeReady_ && !stopRequested();
    state_ = State::Ended;
    emit ended();
}

void FFmpegEngine::kindWorkFinished()
{
    if (state_ != State::Running)
        return;
    if (job_.is<jobs::Disc>())
        isReady = !stopRequested() && !hasError;
    advance(Step::End);
}

void FFmpegEngine::previewFinished()
{
    if (state_ == State::Running)
        advance(Step::End);
}

void FFmpegEngine::failJob(const QString& message)
{
    abandonActiveRun();
    if (check_)
        check_->leave(false);
    if (state_ != State::Running)
        return;
    item_->EncodeTerminalOutput += EOL() + message + EOL();
    failureNote_ = message;
    hasError = true;
    state_ = State::Ended;
    emit ended();
}

// ---- Stop ----------------------------------------------------------------------

void FFmpegEngine::latchStop()
{
    if (stop_)
        return;
    stop_ = true;
    stopClock_.start();
    if (isProcessRunning())
        active_->runner->requestQuit();
    // A decode of the check ends with the job.
    if (check_)
        check_->leave(true);
}

void FFmpegEngine::requestStop()
{
    latchStop();
}

void FFmpegEngine::stopNow()
{
    graceMs_ = 0;
    latchStop();
    if (isProcessRunning())
        active_->runner->kill();
}

bool FFmpegEngine::stopRequested()
{
    if (!stop_ && item_->status == StatusStopRequested)
        latchStop();
    return stop_;
}

bool FFmpegEngine::isProcessRunning() const
{
    return active_ && active_->runner && active_->runner->isRunning();
}

void FFmpegEngine::pollStop()
{
    if (!stopRequested() || !isProcessRunning())
        return;
    active_->runner->requestQuit();
    if (stopClock_.isValid() && stopClock_.elapsed() >= graceMs_)
        active_->runner->kill();
}

// ---- Process runs ------------------------------------------------------------------

void FFmpegEngine::runFFmpeg(const QStringList& arguments, const QProcessEnvironment& env, ChunkHandler onChunk,
                             EndHandler onEnd)
{
    abandonActiveRun();
    console_.reset();
    messages_.clear();
    runArguments_ = arguments;
    runOutputHeads_.clear();
    lastStatusSeconds_ = -1;
    report_.begin(arguments, item_->sourcePath ? item_->sourcePath->path() : QString());
    auto run = std::make_shared<ActiveRun>();
    run->onChunk = std::move(onChunk);
    run->onEnd = std::move(onEnd);
    const QStringList levelled = closingCountsOption().split(QLatin1Char(' '));
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments.mid(i, 2) == levelled)
            run->levels.emplace();
    }
    active_ = run;

    const QString program = ffmpegPath();
    if (program.isEmpty()) {
        RunOutcome outcome;
        outcome.failedToStart = true;
        outcome.failure = QStringLiteral("No ffmpeg executable is set up.");
        finishRun(run, outcome);
        return;
    }
    run->runner = platform::ProcessRunner::create();
    platform::ProcessRunner* runner = run->runner.get();
    const std::weak_ptr<ActiveRun> weak = run;
    // ffmpeg writes its status twice a second and the job shows it once a
    // second: its output is read on the beat, which wakes the program
    // anyway, not on a wake-up of its own for every line (and all of it
    // when ffmpeg ends).
    runner->setPacedOutput(true);
    run->beat = secondBeat().join([weak] {
        if (const auto run = weak.lock())
            run->readOnThisBeat();
    });
    connect(runner, &platform::ProcessRunner::outputReceived, this, [this, weak](const QString& chunk) {
        const auto run = weak.lock();
        if (!run || run->ended)
            return;
        const auto pass = [&](const QString& text) {
            if (text.isEmpty() || run->ended)
                return;
            // ffmpeg's words at its own level, as the terminal shows them.
            for (const QString& line : run->lines.feed(text)) {
                if (run->lastWords.isEmpty() && isFfmpegLastWordsLine(line))
                    endAfterLastWords(run, line);
                else if (!run->lastWords.isEmpty() && isStatusLine(line))
                    run->movedOnSinceLastWords = true;
            }
            if (stopRequested()) {
                run->stopped = true;
                run->heldBack += text;
                return;
            }
            guarded([&] { run->onChunk(text); });
        };
        // The report reads the verbose lines where ffmpeg printed them
        // among the rest.
        if (run->levels)
            run->levels->feed(chunk, verboseReader(), pass);
        else
            pass(chunk);
    });
    connect(runner, &platform::ProcessRunner::finished, this, [this, weak](int exitCode, bool crashed) {
        if (const auto run = weak.lock()) {
            RunOutcome outcome;
            outcome.exitCode = exitCode;
            outcome.crashed = crashed;
            finishRun(run, outcome);
        }
    });
    connect(runner, &platform::ProcessRunner::startFailed, this, [this, weak](const QString& message) {
        if (const auto run = weak.lock()) {
            RunOutcome outcome;
            outcome.failedToStart = true;
            outcome.failure = message;
            finishRun(run, outcome);
        }
    });
    runner->start(program, arguments, env);
    // The row shows the stage of this run from the moment its ffmpeg runs,
    // not from the window's first turn after the next beat.
    engineHost().repaintItemRow(item_);
}

std::function<void(const QString&)> FFmpegEngine::verboseReader()
{
    return [this](const QString& line) { report_.noteVerboseLine(line); };
}

void FFmpegEngine::readWaitingOutput()
{
    if (active_)
        active_->readOnThisBeat();
}

void FFmpegEngine::endAfterLastWords(const std::shared_ptr<ActiveRun>& run, const QString& words)
{
    run->lastWords = words.trimmed();
    run->movedOnSinceLastWords = false;
    // Its clean-up takes a moment; one that hangs (a filter graph spinning
    // after its error) gets "q", then its own process is killed. One whose
    // encode still moves on (a status line since) goes on.
    const std::weak_ptr<ActiveRun> weak = run;
    QTimer::singleShot(lastWordsGraceMs_, this, [this, weak] {
        const auto run = weak.lock();
        if (!run || run->ended || !run->runner || !run->runner->isRunning())
            return;
        if (run->movedOnSinceLastWords) {
            run->lastWords.clear();
            return;
        }
        run->endedAfterLastWords = true;
        run->runner->requestQuit();
        QTimer::singleShot(lastWordsGraceMs_, this, [weak] {
            if (const auto run = weak.lock(); run && !run->ended && run->runner && run->runner->isRunning())
                run->runner->kill();
        });
    });
}

void FFmpegEngine::finishRun(const std::shared_ptr<ActiveRun>& run, RunOutcome outcome)
{
    if (run->ended)
        return;
    run->ended = true;
    outcome.endedAfterLastWords = run->endedAfterLastWords;
    outcome.lastWords = run->lastWords;
    if (run->levels)
        run->heldBack += run->levels->finish(verboseReader());
    outcome.heldBack = run->heldBack;
    outcome.stopped = run->stopped || stopRequested();
    run->leaveBeat();
    if (active_ == run)
        active_.reset();
    if (!runOutputHeads_.isEmpty())
        outputHeads_ = runOutputHeads_;
    if (run->runner) {
        run->runner->disconnect(this);
        run->runner.release()->deleteLater();
    }
    EndHandler onEnd = std::move(run->onEnd);
    QMetaObject::invokeMethod(
        this,
        [this, onEnd = std::move(onEnd), outcome] {
            if (state_ == State::Running)
                guarded([&] { onEnd(outcome); });
        },
        Qt::QueuedConnection);
}

void FFmpegEngine::abandonActiveRun()
{
    if (!active_)
        return;
    const auto run = std::move(active_);
    run->ended = true;
    run->leaveBeat();
    if (run->runner) {
        run->runner->disconnect(this);
        run->runner->kill();
        run->runner.release()->deleteLater();
    }
}

void FFmpegEngine::measure(const QStringList& arguments, std::function<void(const QString& output)> done,
                           const QProcessEnvironment& env)
{
    auto output = std::make_shared<QString>();
    runFFmpeg(
        arguments, env, [output](const QString& chunk) { *output += chunk; },
        [output, done = std::move(done)](const RunOutcome& outcome) { done(*output + outcome.heldBack); });
}

bool FFmpegEngine::encodeCommand(const QString& line, QStringList* arguments, QProcessEnvironment* env,
                                 QString* error) const
{
    QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
    if (plan_.needsFontconfigPath)
        base = withFontconfig(base);
    std::optional<QStringList> args = encodeLineArguments(line, base, env, error);
    if (!args)
        return false;
    *arguments = std::move(*args);
    return true;
}

bool FFmpegEngine::runEncodeLine(const QString& line, ChunkHandler onChunk, EndHandler onEnd, QString* error)
{
    QStringList args;
    QProcessEnvironment env;
    if (!encodeCommand(line, &args, &env, error))
        return false;
    runFFmpeg(args, env, std::move(onChunk), std::move(onEnd));
    return true;
}

QString FFmpegEngine::terminalHeader(const QString& line)
{
    return platform::quoteArg(ffmpegPath()) + QLatin1Char(' ') + line + EOL() + EOL();
}

void FFmpegEngine::readConsole(const QString& chunk, const std::function<void(const QString&)>& onStatus)
{
    console_.feed(chunk, [&](const QString& line, const ffmpeg::ConsoleLine& kind) {
        report_.noteLine(line, kind);
        if (kind.kind == ffmpeg::ConsoleLineKind::Message)
            messages_ += line + QLatin1Char('\n');
        else if (kind.kind == ffmpeg::ConsoleLineKind::Status && onStatus)
            onStatus(line);
        else if (kind.kind == ffmpeg::ConsoleLineKind::ReportHead && !kind.input)
            noteOutputReport(line);
    });
}

void FFmpegEngine::noteOutputReport(const QString& line)
{
    if (line.startsWith(QLatin1String("Output #")))
        runOutputHeads_.append(line);
    else if (!runOutputHeads_.isEmpty())
        runOutputHeads_.last() += QLatin1Char('\n') + line;
}

QStringList FFmpegEngine::expectedOutputs() const
{
    QStringList files;
    for (const QString& head : outputHeads_) {
        const QString file = reportedOutputFile(head);
        if (!file.isEmpty() && !dashRemoved_.contains(file) && !files.contains(file))
            files.append(file);
    }
    if (outputHeads_.isEmpty() && encodeWork_ && item_->outputFile) {
        // ffmpeg printed no report (a lowered log level): the item's own
        // output is checked when the line writes it.
        QStringList args;
        QProcessEnvironment env;
        QString error;
        const QString own = item_->outputFile->path();
        if (encodeCommand(plan_.encodeLine, &args, &env, &error) && args.contains(own))
            files.append(own);
    }
    if (!dashManifest_.isEmpty())
        files.append(dashManifest_);
    return files;
}

QString FFmpegEngine::failureSummary() const
{
    const auto lastLine = [](const QString& text) {
        const QStringList lines = text.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
        for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
            if (!it->trimmed().isEmpty())
                return it->trimmed();
        }
        return QString();
    };
    if (!failureNote_.isEmpty())
        return lastLine(failureNote_);
    const QString message = lastLine(messages_);
    return message.isEmpty() ? lastLine(item_->EncodeTerminalOutput) : message;
}

QString FFmpegEngine::outsideCause() const
{
    // Only ffmpeg's own words: a file may be named after the message.
    QStringList files;
    if (item_->sourcePath)
        files << item_->sourcePath->path();
    if (item_->outputFile)
        files << item_->outputFile->path();
    const QString own = withoutOutsideTexts(messages_, outsideTextsOfRun(runArguments_, files));
    for (const char* cause : {"No space left on device", "Disk quota exceeded", "Read-only file system"}) {
        if (own.contains(QLatin1String(cause), Qt::CaseInsensitive))
            return QLatin1String(cause);
    }
    return {};
}

bool FFmpegEngine::encodeRunFailed(const RunOutcome& outcome)
{
    QString& log = item_->EncodeTerminalOutput;
    log += withLastStatusLineOnly(outcome.heldBack);
    readConsole(outcome.heldBack, {});
    console_.finish([&](const QString& line, const ffmpeg::ConsoleLine& kind) {
        report_.noteLine(line, kind);
        if (kind.kind == ffmpeg::ConsoleLineKind::Message)
            messages_ += line + QLatin1Char('\n');
        else if (kind.kind == ffmpeg::ConsoleLineKind::Status)
            noteStatusTime(line);
    });
    // The log's header (our command line) and ffmpeg's echo of names and
    // tags are outside text: only ffmpeg's own messages are searched, and
    // in them not the paths, titles and values this run passed to ffmpeg.
    QStringList files;
    if (item_->sourcePath)
        files << item_->sourcePath->path();
    if (item_->outputFile)
        files << item_->outputFile->path();
    QString own = withoutOutsideTexts(messages_, outsideTextsOfRun(runArguments_, files));
    // The DV muxer writes a frame only with its share of sound: the last
    // frame or two of a picture that outlasts its sound stay unwritten, and
    // its end says so ("Error writing trailer ...: Invalid argument") after
    // its note of them. The file is whole up to there; the check judges
    // its length.
    if (own.contains(QLatin1String("Insufficient audio data or severe sync problem"))) {
        static const QRegularExpression trailer(QStringLiteral("^Error writing trailer of .*: Invalid argument$"),
                                                QRegularExpression::MultilineOption);
        own.remove(trailer);
    }
    const bool textError = FFmpegErrorChecking(own);
    // The row's reason is the message that failed the job, not ffmpeg's
    // last line (its statistics).
    if (outcome.stopped)
        return textError;
    if (textError && failureNote_.isEmpty()) {
        // The message as ffmpeg wrote it, the names in it.
        failureNote_ = ffmpegErrorLine(own);
        const QStringList ownLines = own.split(QLatin1Char('\n'));
        const QStringList written = messages_.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < ownLines.size() && ownLines.size() == written.size(); ++i) {
            if (ownLines.at(i).trimmed() == failureNote_) {
                failureNote_ = written.at(i).trimmed();
                break;
            }
        }
    }
    if (outcome.failedToStart) {
        log += EOL() + QStringLiteral("ffmpeg could not be started: ") + outcome.failure + EOL();
        return true;
    }
    // ffmpeg said it failed and did not end: its words are the reason (its
    // known error, else what it said last), not the kill that ended it.
    if (outcome.endedAfterLastWords) {
        log += EOL()
            + QStringLiteral("ffmpeg did not end after it said \"%1\": Kestrova ended it.").arg(outcome.lastWords)
            + EOL();
        if (failureNote_.isEmpty())
            failureNote_ = outcome.lastWords;
        return true;
    }
    if (outcome.crashed) {
        // The row's reason is the signal (a crash's code is its number), not
        // ffmpeg's last message, which is any line it wrote before it died.
        log += EOL() + QStringLiteral("ffmpeg ended abnormally.") + EOL();
        failureNote_ = outcome.exitCode > 0 ? QStringLiteral("ffmpeg was stopped by signal %1").arg(outcome.exitCode)
                                            : QStringLiteral("ffmpeg ended abnormally");
        if (outcome.exitCode > 0)
            log += failureNote_ + QLatin1Char('.') + EOL();
        return true;
    }
    if (outcome.exitCode != 0) {
        log += EOL() + QStringLiteral("ffmpeg ended with exit code %1.").arg(outcome.exitCode) + EOL();
        return true;
    }
    return textError;
}

// ---- Analysis passes ------------------------------------------------------------------

// The analysis passes, one row each: what the pass measures for, the text
// it shows, the run it builds, how it reads that run and how the measured
// values reach the plan's lines. The black frame measurements (the
// start's, then the end's) and the peak normalisation run in the order of
// the table; the rows that measure through a chain of the main line then
// run in the order their markers stand in that line's chains (audio first,
// then video), so that each measures what its filter receives with the
// values in front of it already in place.
struct FFmpegEngine::AnalysisPasses {
    // What a pass measures for: whether it runs, and its filter record (none
    // for a pass the item's other settings ask for).
    struct Target {
        bool runs = false;
        const FilterObject* filter = nullptr;
    };
    // The values a pass's reading gives for the lines.
    struct Values {
        QString passLines;
        QString encodeLine;
    };
    // The reading of one run: `feed` takes each chunk of a run read chunk by
    // chunk; `values` gives what the lines get, from the whole output of a
    // run read whole (empty for the other runs).
    struct Reading {
        ChunkHandler feed;
        std::function<Values(const QString& output)> values;
    };
    enum class Output {
        Whole,    // read whole at its end; no progress shown
        Progress, // chunk by chunk, its progress shown from the status lines
    };
    enum class Fill {
        Kept,                // the reading keeps its values itself
        FirstMarker,         // each line's first marker: the pass lines' value, the main line's value
        AllMarkersBeforeRun, // every marker of every line, before the run (values it does not measure)
        AudioNormalisation,  // the filter in front of each line's audio chain (applyAudioNormalisation)
    };
    struct Row {
        Target (*find)(const BatchItem& item, const LinePlan& plan);
        const char* status;
        // The run; none when there is nothing to run (or the job has failed).
        std::optional<Measurement> (*line)(FFmpegEngine& engine, const FilterObject* filter);
        Output output;
        // The size a progress run shows from its first second on; none clears it.
        QString (*sizeText)();
        Reading (*read)(FFmpegEngine& engine, const FilterObject* filter);
        Fill fill;
        // The rows measuring through the main line's chain: the chain's kind
        // and the marker of their filter there (also the marker they fill).
        std::optional<MeasuredStream> chain;
        QStringView marker;
    };

    static Target filterNamed(const BatchItem& item, QStringView type, bool loudNormDualPassOnly = false)
    {
        const qsizetype index = findFilter(item, type, loudNormDualPassOnly);
        if (index < 0)
            return {};
        return {true, item.EncodeFilterObjects[size_t(index)].get()};
    }
    static QString measuredSize(const char* gap)
    {
        return ConvertToMB(0) + QLatin1String(gap) + QLatin1Char('(') + ConvertToMB(0) + QLatin1Char(')');
    }
    static Measurement onSource(const QStringList& arguments)
    {
        return {arguments, QProcessEnvironment::systemEnvironment()};
    }
    // The arguments of a detection the line's chain feeds, from its run on
    // the source: that run's video filter in place of the marker's filter.
    static Measurement chainDetection(const FFmpegEngine& engine, QStringView marker, const QStringList& sourceRun)
    {
        return engine.chainMeasurement(
            false, marker, [&sourceRun](const QString&) { return sourceRun.at(sourceRun.indexOf(u"-vf") + 1); },
            sourceRun);
    }

    // ---- Black frames: the start's black, then the end's ----

    static Target findBlackStart(const BatchItem& item, const LinePlan&)
    {
        const Target target = filterNamed(item, u"Blackframe Detection");
        return target.runs && target.filter->blackdetectMode != 2 ? target : Target();
    }
    static std::optional<Measurement> blackStartLine(FFmpegEngine& engine, const FilterObject* filter)
    {
        const qint64 mode = filter->blackdetectMode;
        if (mode != 0 && mode != 1)
            return std::nullopt;
        const BatchItem& item = *engine.item_;
        return onSource(blackStartArguments(sourceOf(item), item.VideoFPS));
    }
    static Reading blackStartReading(FFmpegEngine& engine, const FilterObject*)
    {
        return {{}, [&engine](const QString& output) {
                    engine.blackStart_ = readBlackEnd(output);
                    engine.blackSS_ = blackFrameOptions(1, engine.blackStart_, 0).ss;
                    return Values();
                }};
    }

    static Target findBlackEnd(const BatchItem& item, const LinePlan&)
    {
        const Target target = filterNamed(item, u"Blackframe Detection");
        const qint64 mode = target.runs ? target.filter->blackdetectMode : -1;
        return mode == 0 || mode == 2 ? target : Target();
    }
    static std::optional<Measurement> blackEndLine(FFmpegEngine& engine, const FilterObject*)
    {
        const BatchItem& item = *engine.item_;
        return onSource(blackEndArguments(sourceOf(item), blackEndSeek(item.PlayTime)));
    }
    static Reading blackEndReading(FFmpegEngine& engine, const FilterObject* filter)
    {
        const qint64 seek = blackEndSeek(engine.item_->PlayTime);
        const qint64 mode = filter->blackdetectMode;
        return {{}, [&engine, seek, mode](const QString& output) {
                    bool found = false;
                    const double b = readBlackStart(output, &found);
                    if (found)
                        qCDebug(engineLog).noquote()
                            << "blackstart temp = " + output.mid(findText(output, u"black_start:") + 12);
                    const double end = found ? b + double(seek) : 0.0;
                    const BlackFrameOptions options = blackFrameOptions(mode, engine.blackStart_, end);
                    engine.blackSS_ = options.ss;
                    engine.blackT_ = options.t;
                    return Values();
                }};
    }

    // ---- Audio peak normalisation ----

    static Target findAudioNormalisation(const BatchItem& item, const LinePlan&)
    {
        return {item.EncodeAudioNormalisation};
    }
    static std::optional<Measurement> volumeLine(FFmpegEngine& engine, const FilterObject*)
    {
        return onSource(volumeDetectArguments(sourceOf(*engine.item_)));
    }
    static Reading peakReading(FFmpegEngine& engine, const FilterObject*)
    {
        auto peak = std::make_shared<std::optional<double>>();
        return {[peak](const QString& chunk) {
                    if (const auto value = readMaxVolume(chunk))
                        *peak = value;
                },
                [&engine, peak](const QString&) {
                    const double headroom = peak->has_value() ? -**peak : 0.0;
                    const QString filter =
                        audioNormalisationFilter(headroom, engine.item_->EncodeAudioNormalisationTreshold);
                    return Values{filter, filter};
                }};
    }

    // ---- EBU R128 ----

    static Target findEbur128(const BatchItem& item, const LinePlan&) { return filterNamed(item, u"EBU R128"); }
    static std::optional<Measurement> ebur128Line(FFmpegEngine& engine, const FilterObject*)
    {
        Measurement run = engine.chainMeasurement(
            true, MarkerLUFS, [](const QString&) { return QStringLiteral("ebur128"); },
            ebur128Arguments(sourceOf(*engine.item_)));
        if (!run.arguments.contains(QLatin1String("-nostats")))
            run.arguments.prepend(QStringLiteral("-nostats"));
        return run;
    }
    static Reading loudnessReading(FFmpegEngine&, const FilterObject* filter)
    {
        const qint64 row = filter->EBUR128;
        return {{}, [row](const QString& output) {
                    return Values{QString(), ebur128VolumeFilter(row, readIntegratedLoudness(output))};
                }};
    }

    // ---- Loudness normalisation (dual pass) ----

    static Target findLoudnorm(const BatchItem& item, const LinePlan&)
    {
        return filterNamed(item, u"Loudness Normalization", true);
    }
    static std::optional<Measurement> loudnormLine(FFmpegEngine& engine, const FilterObject* filter)
    {
        // The measuring loudnorm takes the line's own options, its marker
        // giving way to the summary.
        return engine.chainMeasurement(
            true, MarkerLoudnorm,
            [](QString filter) {
                const qsizetype at = filter.indexOf(QStringView(MarkerLoudnorm), 0, Qt::CaseInsensitive);
                return filter.replace(at, QStringView(MarkerLoudnorm).size(), QStringLiteral(":print_format=summary"));
            },
            loudnormArguments(sourceOf(*engine.item_), tenthsText(filter->LoudNormI), tenthsText(filter->LoudNormTP),
                              tenthsText(filter->LoudNormLRA)));
    }
    static Reading loudnormReading(FFmpegEngine&, const FilterObject*)
    {
        auto reader = std::make_shared<LoudnormReader>();
        return {[reader](const QString& chunk) { reader->feed(chunk); },
                [reader](const QString&) {
                    return Values{QString(), reader->result()};
                }};
    }

    // ---- Crop detection ----

    static Target findCropDetection(const BatchItem&, const LinePlan& plan) { return {plan.crop.detect}; }
    static std::optional<Measurement> cropLine(FFmpegEngine& engine, const FilterObject*)
    {
        const BatchItem& item = *engine.item_;
        Measurement run = chainDetection(engine, MarkerDetectedCropSize,
                                         cropDetectArguments(sourceOf(item), item, engine.plan_.crop));
        if (!run.arguments.contains(QLatin1String("-vframes"))) {
            // The first minute of what the chain gives, as on the source.
            run.arguments.insert(run.arguments.size() - 3, QStringLiteral("-vframes"));
            run.arguments.insert(run.arguments.size() - 3, QString::number(framesPerMinute(item.VideoFPS)));
        }
        return run;
    }
    static Reading cropReading(FFmpegEngine& engine, const FilterObject*)
    {
        return {{}, [&engine](const QString& output) {
                    BatchItem& item = *engine.item_;
                    const QString filter = buildCropFilter(readDetectedCrop(output), item, engine.plan_.crop);
                    item.StatusText = QStringLiteral("Processing .. ");
                    return Values{filter, filter};
                }};
    }

    // ---- Video stabilisation ----

    static Target findVidStab(const BatchItem& item, const LinePlan&)
    {
        return filterNamed(item, u"Video Stabilization");
    }
    static std::optional<Measurement> vidStabLine(FFmpegEngine& engine, const FilterObject* filter)
    {
        // Made as the job began, beside the window.
        if (engine.vidStabDataFile_.isEmpty()) {
            engine.failJob(QStringLiteral("The private work folder for the stabilisation data cannot be created."));
            return std::nullopt;
        }
        // The detection sees what the transform will: the chain before it.
        return chainDetection(engine, MarkerVidStabDataFile,
                              vidStabDetectArguments(sourceOf(*engine.item_), *filter, engine.vidStabDataFile_));
    }
    static Reading dataFileReading(FFmpegEngine& engine, const FilterObject*)
    {
        return {{}, [&engine](const QString&) {
                    const QString fragment = platform::quoteArg(escapeFilterValue(engine.vidStabDataFile_));
                    return Values{fragment, fragment};
                }};
    }

    static QString loudnormSize() { return measuredSize(" "); }
    static QString volumeSize() { return measuredSize("   "); }

    // Puts a pass's values into the plan's lines as its row says.
    static void fillLines(LinePlan& plan, const Row& pass, const Values& values)
    {
        switch (pass.fill) {
        case Fill::Kept:
            break;
        case Fill::FirstMarker:
            for (QString& line : plan.passLines)
                replaceFirstMarker(line, pass.marker, values.passLines);
            replaceFirstMarker(plan.encodeLine, pass.marker, values.encodeLine);
            break;
        case Fill::AllMarkersBeforeRun:
            for (QString& line : plan.passLines)
                replaceAllMarkers(line, pass.marker, values.passLines);
            replaceAllMarkers(plan.encodeLine, pass.marker, values.encodeLine);
            break;
        case Fill::AudioNormalisation:
            for (QString& line : plan.passLines)
                applyAudioNormalisation(line, values.passLines);
            applyAudioNormalisation(plan.encodeLine, values.encodeLine);
            break;
        }
    }

    static const std::vector<Row>& rows()
    {
        static const std::vector<Row> table{
            {findBlackStart,
             "Detecting blackframes..",
             blackStartLine,
             Output::Whole,
             nullptr,
             blackStartReading,
             Fill::Kept,
             std::nullopt,
             {}},
            {findBlackEnd,
             "Detecting blackframes..",
             blackEndLine,
             Output::Whole,
             nullptr,
             blackEndReading,
             Fill::Kept,
             std::nullopt,
             {}},
            {findAudioNormalisation,
             "Scanning audio streams for Audio Normalisation...",
             volumeLine,
             Output::Progress,
             volumeSize,
             peakReading,
             Fill::AudioNormalisation,
             std::nullopt,
             {}},
            {findEbur128, "Retrieving LUFS values..", ebur128Line, Output::Whole, nullptr, loudnessReading,
             Fill::FirstMarker, MeasuredStream::Audio, MarkerLUFS},
            {findLoudnorm, "Retrieving Loudness values..", loudnormLine, Output::Progress, loudnormSize,
             loudnormReading, Fill::FirstMarker, MeasuredStream::Audio, MarkerLoudnorm},
            {findCropDetection, "Detecting cropsize..", cropLine, Output::Whole, nullptr, cropReading,
             Fill::FirstMarker, MeasuredStream::Video, MarkerDetectedCropSize},
            {findVidStab, "Analyzing video stabilization (First pass)..", vidStabLine, Output::Progress, nullptr,
             dataFileReading, Fill::AllMarkersBeforeRun, MeasuredStream::Video, MarkerVidStabDataFile},
        };
        return table;
    }
};

void FFmpegEngine::planPasses()
{
    passOrder_.clear();
    nextPass_ = 0;
    chainPlanned_ = false;
    const auto& rows = AnalysisPasses::rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].chain)
            passOrder_.push_back(i);
    }
}

void FFmpegEngine::planChainPasses()
{
    // Planned from the main line as the passes before have left it.
    chainPlanned_ = true;
    QStringList lineArgs;
    QProcessEnvironment env;
    QString error;
    if (!encodeCommand(plan_.encodeLine, &lineArgs, &env, &error))
        lineArgs.clear();
    const auto& rows = AnalysisPasses::rows();
    for (const MeasuredStream stream : {MeasuredStream::Audio, MeasuredStream::Video}) {
        std::vector<size_t> kind;
        std::vector<QStringView> markers;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].chain == stream) {
                kind.push_back(i);
                markers.push_back(rows[i].marker);
            }
        }
        for (const qsizetype i : markersInChainOrder(lineArgs, stream, markers))
            passOrder_.push_back(kind[size_t(i)]);
    }
}

void FFmpegEngine::runPass()
{
    // The passes whose setting is not there are passed over in this turn.
    BatchItem& item = *item_;
    const AnalysisPasses::Row* next = nullptr;
    AnalysisPasses::Target target;
    while (!next) {
        if (nextPass_ == passOrder_.size() && !chainPlanned_)
            planChainPasses();
        if (nextPass_ == passOrder_.size()) {
            runKindWork();
            return;
        }
        const AnalysisPasses::Row& row = AnalysisPasses::rows()[passOrder_[nextPass_++]];
        target = row.find(item, plan_);
        if (target.runs)
            next = &row;
    }
    const AnalysisPasses::Row& pass = *next;
    item.StatusText = QString::fromLatin1(pass.status);
    const std::optional<Measurement> run = pass.line(*this, target.filter);
    if (!run) {
        if (state_ == State::Running)
            advance(Step::Pass);
        return;
    }
    AnalysisPasses::Reading reading = pass.read(*this, target.filter);
    const bool early = pass.fill == AnalysisPasses::Fill::AllMarkersBeforeRun;
    if (early)
        AnalysisPasses::fillLines(plan_, pass, reading.values(QString()));
    auto done = [this, &pass, early, values = std::move(reading.values)](const QString& output) {
        if (!early)
            AnalysisPasses::fillLines(plan_, pass, values(output));
        advance(Step::Pass);
    };
    if (pass.output == AnalysisPasses::Output::Whole) {
        measure(run->arguments, std::move(done), run->env);
        return;
    }
    runFFmpeg(run->arguments, run->env, analysisChunks(pass.sizeText ? pass.sizeText() : QString(), reading.feed),
              [done = std::move(done)](const RunOutcome&) { done(QString()); });
}

FFmpegEngine::Measurement FFmpegEngine::chainMeasurement(bool audio, QStringView marker,
                                                         const std::function<QString(const QString&)>& measureFilter,
                                                         const QStringList& fallback) const
{
    QStringList lineArgs;
    QProcessEnvironment env;
    QString error;
    if (encodeCommand(plan_.encodeLine, &lineArgs, &env, &error)) {
        // The black frame trim goes in front of the line at the encode.
        const QStringList leading = platform::splitCommandLine(blackSS_ + blackT_);
        if (auto args = chainMeasureArguments(lineArgs, audio ? MeasuredStream::Audio : MeasuredStream::Video, marker,
                                              measureFilter, leading))
            return {*args, env};
    }
    return {fallback, QProcessEnvironment::systemEnvironment()};
}

void FFmpegEngine::showPassProgress(const QString& statusLine, qint64& shown, const QString& sizeText)
{
    const PassTime time = readPassTime(statusLine);
    if (!time.hasTime)
        return;
    if (sizeText.isNull())
        item_->EncodedFileSize.clear();
    else if (time.seconds >= 1)
        item_->EncodedFileSize = sizeText;
    if (time.seconds >= shown) {
        if (progressmax > 0)
            item_->Encoding_Progress = progressPercent(time.seconds, progressmax);
        shown = time.seconds;
    }
    // The pass's last report: it has read all it will.
    if (time.last) {
        item_->Encoding_Progress = 100;
        shown = std::max({shown, time.seconds, progressmax});
    }
}

FFmpegEngine::ChunkHandler FFmpegEngine::analysisChunks(const QString& sizeText, ChunkHandler alsoRead)
{
    auto shown = std::make_shared<qint64>(0);
    return [this, shown, sizeText, alsoRead = std::move(alsoRead)](const QString& chunk) {
        readConsole(chunk, [&](const QString& status) { showPassProgress(status, *shown, sizeText); });
        if (alsoRead)
            alsoRead(chunk);
    };
}

// ---- The encode ---------------------------------------------------------------------------

void FFmpegEngine::runKindWork()
{
    if (job_.is<jobs::Disc>()) {
        MakeISOCode();
        return;
    }
    if (job_.is<jobs::ImagesToMovie>()) {
        imageSequenceCode();
        return;
    }
    encodeWork_ = true;
    if (plan_.passLines.isEmpty())
        onePass();
    else
        preliminaryPass(0);
}

// Puts options in front of a line, with a blank between them when the line
// does not begin with one (a hand-edited line may not).
static void prependOptions(QString& line, const QString& options)
{
    if (options.isEmpty())
        return;
    if (!line.isEmpty() && !line.front().isSpace())
        line.prepend(QLatin1Char(' '));
    line.prepend(options);
}

void FFmpegEngine::onePass()
{
    BatchItem& item = *item_;
    item.StatusText = QStringLiteral("Processing to ") + item.EncodePresetName;
    item.Encoding_Progress = 0;
    // Only the encode's own report tells what the job writes.
    outputHeads_.clear();
    prependOptions(plan_.encodeLine, blackSS_);
    prependOptions(plan_.encodeLine, blackT_);
    takeBlackFrameTrim(plan_.planned, blackSS_, blackT_);
    prependOptions(plan_.encodeLine, frequentStatusOption());
    prependOptions(plan_.encodeLine, closingCountsOption());
    item.EncodeTerminalOutput = terminalHeader(plan_.encodeLine);
    QString error;
    encodeClock_.start();
    const bool started = runEncodeLine(
        plan_.encodeLine,
        [this](const QString& chunk) {
            readConsole(chunk, [this](const QString& status) {
                ProgressCounters c = counters();
                parseOnePassStatus(status, *item_, c);
                progressvalue = c.progressvalue;
                noteStatusTime(status);
            });
            if (!isTimestampWarningChunk(chunk))
                item_->EncodeTerminalOutput += withLastStatusLineOnly(chunk);
        },
        [this](const RunOutcome& outcome) {
            hasError = encodeRunFailed(outcome);
            encodeReady_ = !stopRequested();
            checkOutput([this] { advance(Step::Dash); });
        },
        &error);
    if (!started)
        failJob(error);
}

FFmpegEngine::ChunkHandler FFmpegEngine::multiPassChunks()
{
    return [this](const QString& chunk) {
        readConsole(chunk, [this](const QString& status) {
            ProgressCounters c = counters();
            parseMultiPassStatus(status, *item_, c, true);
            progressvalue = c.progressvalue;
            noteStatusTime(status);
        });
        item_->EncodeTerminalOutput += withLastStatusLineOnly(chunk);
    };
}

void FFmpegEngine::preliminaryPass(qsizetype index)
{
    BatchItem& item = *item_;
    if (index == 0) {
        // The black-frame options trim every pass alike, so that the
        // statistics of the first pass fit the final one.
        for (QString& line : plan_.passLines) {
            prependOptions(line, blackSS_);
            prependOptions(line, blackT_);
        }
        prependOptions(plan_.encodeLine, blackSS_);
        prependOptions(plan_.encodeLine, blackT_);
        takeBlackFrameTrim(plan_.planned, blackSS_, blackT_);
    }
    // The passes the plan holds, no more; a later one does not start after
    // a stop or a failed pass.
    if (index >= plan_.passLines.size() || (index >= 1 && (stopRequested() || hasError))) {
        finalPass();
        return;
    }
    item.Encoding_Progress = 0;
    progressvalue = 0;
    item.StatusText = index == 0 ? QStringLiteral("Encoding Pass one..") : QStringLiteral("Encoding Pass two..");
    const QString line = plan_.passLines.at(index);
    item.EncodeTerminalOutput = terminalHeader(line);
    QString error;
    const bool started = runEncodeLine(
        line, multiPassChunks(),
        [this, index](const RunOutcome& outcome) {
            hasError = encodeRunFailed(outcome);
            preliminaryPass(index + 1);
        },
        &error);
    if (!started)
        failJob(error);
}

void FFmpegEngine::finalPass()
{
    BatchItem& item = *item_;
    if (stopRequested() || hasError) {
        advance(Step::Dash);
        return;
    }
    item.StatusText = QStringLiteral("Encoding Pass two..");
    item.Encoding_Progress = 0;
    progressvalue = 0;
    outputHeads_.clear();
    prependOptions(plan_.encodeLine, frequentStatusOption());
    prependOptions(plan_.encodeLine, closingCountsOption());
    item.EncodeTerminalOutput += terminalHeader(plan_.encodeLine);
    QString error;
    encodeClock_.start();
    const bool started = runEncodeLine(
        plan_.encodeLine, multiPassChunks(),
        [this](const RunOutcome& outcome) {
            item_->Encoding_Progress = 100;
            hasError = encodeRunFailed(outcome);
            encodeReady_ = !stopRequested();
            checkOutput([this] { advance(Step::Dash); });
        },
        &error);
    if (!started)
        failJob(error);
}

void FFmpegEngine::noteStatusTime(const QString& statusLine)
{
    if (const std::optional<double> seconds = statusLineSeconds(statusLine))
        lastStatusSeconds_ = *seconds;
}

bool FFmpegEngine::dashStepRuns() const
{
    const auto advanced = item_->advanced();
    return advanced && advanced->EncodeOption_CreateDash && advanced->EncodeOption_CreateDashManifest
        && plan_.dashOutputFiles.size() >= 2;
}

QStringList FFmpegEngine::jobPaths() const
{
    QStringList paths;
    if (item_->sourcePath)
        paths.append(item_->sourcePath->path());
    for (const BatchItemPtr& other : job_.inputItems()) {
        if (other && other->sourcePath)
            paths.append(other->sourcePath->path());
    }
    if (item_->outputFile)
        paths.append(item_->outputFile->path());
    paths += plan_.reservedOutputs;
    paths += expectedOutputs();
    // The stabilisation's data file lies in the work folder.
    if (findFilter(*item_, u"Video Stabilization") >= 0)
        paths.append(platform::userDataFolder() + QStringLiteral("/work/"));
    return platform::withTheirFolders(paths);
}

void FFmpegEngine::whenFoldersAnswer(const std::function<void()>& then, std::function<void()> work,
                                     const std::function<void()>& abandoned)
{
    const QString statusBefore = item_->StatusText;
    platform::workBeside(
        this, jobPaths(), std::move(work),
        [this, then, statusBefore, abandoned] {
            if (state_ != State::Running) {
                if (abandoned)
                    abandoned();
                return;
            }
            waitingNotice_.takeBack(item_, statusBefore);
            guarded(then);
        },
        [this](const QString& heldOn) {
            if (state_ == State::Running)
                waitingNotice_.show(item_, heldOn);
        });
}

void FFmpegEngine::checkOutput(std::function<void()> then)
{
    const bool preview = job_.is<jobs::Preview>();
    if (!preview && !dashStepRuns())
        emit lastRunEnded();
    // The files as ffmpeg left them, looked at beside the window: the check
    // reads those files only.
    QStringList files;
    for (const QString& head : outputHeads_) {
        if (const QString file = reportedOutputFile(head); !file.isEmpty())
            files << file;
    }
    auto left = std::make_shared<IdentitiesNow>();
    whenFoldersAnswer([this, then = std::move(then), left]() mutable { checkAnsweredOutput(std::move(then), *left); },
                      [left, files] { *left = identitiesOf(files); });
}

// What the check of the job's output needs of the job.
struct FFmpegEngine::CheckHost final : OutputCheckHost {
    explicit CheckHost(FFmpegEngine& engine) : engine(engine) {}
    bool jobRunning() const override { return engine.state_ == State::Running; }
    bool stopRequested() override { return engine.stopRequested(); }
    void guarded(const std::function<void()>& step) override { engine.guarded(step); }
    void whenFoldersAnswer(const std::function<void()>& then, std::function<void()> work) override
    {
        engine.whenFoldersAnswer(then, std::move(work));
    }
    void probeReport(const QString& file, std::function<void(const QString& report)> done) override
    {
        engine.measure(QStringList{QStringLiteral("-hide_banner")} + ffmpeg::inputArguments(file), std::move(done));
    }
    void log(const QString& text) override { engine.item_->EncodeTerminalOutput += text + EOL(); }
    void showChecking() override { engine.item_->StatusText = QStringLiteral("Checking the output.."); }
    void repaintRow() override { engineHost().repaintItemRow(engine.item_); }

    FFmpegEngine& engine;
};

JobOutputCheck& FFmpegEngine::outputCheck()
{
    if (!check_) {
        checkHost_ = std::make_unique<CheckHost>(*this);
        check_ = std::make_unique<JobOutputCheck>(*checkHost_, outputDecoders(), job_.expected, plan_.planned);
    }
    return *check_;
}

CheckedRun FFmpegEngine::checkedRun() const
{
    CheckedRun run;
    run.source = item_->sourcePath ? item_->sourcePath->path() : QString();
    run.sourceAtBegin = sourceAtBegin_;
    run.outputHeads = outputHeads_;
    run.report = report_;
    run.messages = messages_;
    run.statusSeconds = lastStatusSeconds_;
    run.mediaSeconds = double(progressmax);
    run.encodeClock = encodeClock_;
    return run;
}

void FFmpegEngine::checkAnsweredOutput(std::function<void()> then, const IdentitiesNow& left)
{
    const bool preview = job_.is<jobs::Preview>();
    const auto whenChecked = [this, then = std::move(then)](const CheckEnd& end) {
        if (end.failed()) {
            failureNote_ = end.failure;
            outputsNotItsOwn_ = outputsNotItsOwn_ || end.notItsOwn;
            damagedSource_ = damagedSource_ || end.judged;
            hasError = true;
        }
        if (then)
            then();
    };
    if (!hasError && !stopRequested() && job_.is<jobs::Merge>()) {
        // What each part holds, as its item's probe lists it.
        std::vector<MergePart> parts;
        for (const BatchItemPtr& handle : job_.inputItems()) {
            const BatchItem& part = requireObject(handle, "null batch item");
            MergePart read;
            read.file = part.sourcePath ? part.sourcePath->path() : QString();
            read.video = !part.VideoStreams.trimmed().isEmpty();
            read.audio = !part.AudioStreams.trimmed().isEmpty();
            parts.push_back(read);
        }
        outputCheck().checkMerge(checkedRun(), std::move(parts), whenChecked);
        return;
    }
    // The jobs over many sources, and a preview of a part, have no single
    // source to meet.
    if (hasError || stopRequested() || preview || job_.is<jobs::Merge>() || !item_->sourcePath) {
        whenChecked(CheckEnd{});
        return;
    }
    outputCheck().check(checkedRun(), left, whenChecked);
}

QStringList FFmpegEngine::checkedOutputFiles() const
{
    return check_ ? check_->checkedFiles(dashRemoved_) : QStringList();
}

bool FFmpegEngine::failOnOutputsChangedSinceCheck(const IdentitiesNow& now)
{
    const std::optional<QString> change = check_ ? check_->changedSinceCheck(now, dashRemoved_) : std::nullopt;
    if (!change)
        return false;
    const QString reason = QStringLiteral("The output changed after its check: ") + *change;
    item_->EncodeTerminalOutput += EOL() + reason + EOL();
    failureNote_ = reason;
    outputsNotItsOwn_ = true;
    hasError = true;
    return true;
}

void FFmpegEngine::dashStep()
{
    BatchItem& item = *item_;
    const auto advanced = item.advanced();
    if (!advanced || !advanced->EncodeOption_CreateDash || !advanced->EncodeOption_CreateDashManifest) {
        advance(Step::Preview);
        return;
    }
    item.StatusText = QStringLiteral("Creating DASH Manifest file..");
    item.Encoding_Progress = 0;
    const QStringList files = plan_.dashOutputFiles;
    if (files.size() < 2) {
        advance(Step::Preview);
        return;
    }
    const QString manifest = dashManifestPath(item);
    // What stands under the manifest's name before the run, and what the
    // run wrote there, are looked at beside the window.
    auto before = std::make_shared<std::optional<QDateTime>>();
    whenFoldersAnswer([this, files, manifest, before] { runDashPackaging(files, manifest, *before); },
                      [manifest, before] {
                          const QFileInfo info(manifest);
                          if (info.exists())
                              *before = info.lastModified();
                      });
}

void FFmpegEngine::runDashPackaging(const QStringList& files, const QString& manifest,
                                    const std::optional<QDateTime>& before)
{
    runFFmpeg(
        dashPackagingArguments(*item_, files, manifest), QProcessEnvironment::systemEnvironment(),
        [](const QString&) {},
        [this, files, manifest, before](const RunOutcome& outcome) {
            QTimer::singleShot(dashSettleMs_, this, [=, this] {
                if (state_ != State::Running)
                    return;
                const bool ran = !outcome.failed() && !outcome.stopped;
                const bool removes = dashRemovesFiles(*item_);
                auto written = std::make_shared<bool>(false);
                whenFoldersAnswer(
                    [this, files, manifest, outcome, ran, removes, written] {
                        // The separate files go only when this run wrote the manifest.
                        if (*written && ran) {
                            dashManifest_ = manifest;
                            if (removes) {
                                for (const QString& file : files)
                                    dashRemoved_.append(QDir::cleanPath(QDir::current().absoluteFilePath(file)));
                            }
                        }
                        // A manifest asked for and not written fails the job.
                        if (!outcome.stopped && (outcome.failed() || !*written)) {
                            failJob(
                                QStringLiteral("The DASH manifest %1 could not be written (ffmpeg's packaging "
                                               "run ended with %2).")
                                    .arg(QDir::toNativeSeparators(manifest),
                                         outcome.failedToStart ? outcome.failure : QString::number(outcome.exitCode)));
                            return;
                        }
                        advance(Step::Preview);
                    },
                    [files, manifest, before, ran, removes, written] {
                        const QFileInfo after(manifest);
                        *written = after.exists() && (!before || after.lastModified() != *before);
                        if (*written && ran && removes) {
                            for (const QString& file : files) {
                                if (QFileInfo::exists(file))
                                    QFile::remove(file);
                            }
                        }
                    });
            });
        });
}

// ---- Other job kinds -----------------------------------------------------------------------

void FFmpegEngine::MakeISOCode()
{
    failJob(QStringLiteral("DVD and ISO authoring is not available."));
}

void FFmpegEngine::imageSequenceCode()
{
    failJob(QStringLiteral("Images to movie is not available."));
}

void FFmpegEngine::PreviewCode()
{
    previewFinished();
}

} // namespace kestrova
