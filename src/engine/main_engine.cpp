#include "engine/main_engine.h"

#include "batch/batch_list.h"
#include "batch/output_reservations.h"
#include "batch/tool_settings.h"
#include "check/output_check.h"
#include "engine/after_job.h"
#include "engine/engine_host.h"
#include "engine/engine_text.h"
#include "engine/pass_log.h"
#include "engine/running_job_state.h"
#include "engine/second_beat.h"
#include "engine/work_files.h"
#include "platform/path_look.h"
#include "platform/user_folders.h"
#include "records/batch_item.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <stdexcept>

namespace kestrova {

using namespace engine;

namespace {

constexpr int kJobTimerMs = 500;
constexpr int kImagesToMovieTimerMs = 250;

QString terminalHints(const QString& log, int which)
{
    const QString eol = EOL();
    if (which == 0) {
        return QStringLiteral("'Too many packets buffered for output' error detected!") + eol + eol
            + QStringLiteral("This is a known FFmpeg issue.") + eol
            + QStringLiteral(
                   "Adding '-max_muxing_queue_size 4000' to the General/Custom encoding option may resolve the issue.");
    }
    return QStringLiteral("'FFmpeg found invalid data in SRT file.") + eol + eol
        + QStringLiteral("Make sure the first line starts with '1'.") + eol + eol + QStringLiteral("Example:") + eol
        + QStringLiteral("1") + eol + QStringLiteral("00:00:14,000 --> 00:00:16,000") + eol
        + QStringLiteral("The first Subtitle.");
}

} // namespace

MainEngine::MainEngine(Job job, std::unique_ptr<FFmpegEngine> worker, QObject* parent)
    : JobController(std::move(job), parent), ffmpeg(std::move(worker)), item_(job_.item)
{
    requireObject(item_, "job without an item");
    if (!ffmpeg)
        throw std::invalid_argument("job without a worker");
}

MainEngine::~MainEngine()
{
    stopClock();
}

qint64 MainEngine::batchNumber() const
{
    return BatchItems.indexOf(item_);
}

int MainEngine::jobTimerInterval() const
{
    return mTimer ? mTimer->interval() : 0;
}

bool MainEngine::jobTimerActive() const
{
    return mTimer && mTimer->isActive();
}

void MainEngine::Initialize()
{
    // 1. The job timer, by kind.
    int period = kJobTimerMs;
    void (MainEngine::*handler)() = &MainEngine::onJobTick;
    if (job_.is<jobs::ImagesToMovie>())
        period = kImagesToMovieTimerMs;
    mTimer = new QTimer(this);
    mTimer->setInterval(period);
    mTimer->setSingleShot(false);
    mTimer->start();
    connect(mTimer, &QTimer::timeout, this, handler);

    // 2. The clock, for every kind but a preview: a tick on each beat.
    if (!job_.is<jobs::Preview>())
        clock_ = secondBeat().join([this] { clockTick(); }, SecondBeat::Keeps::Time);

    // 3. The worker, made with the controller for the job's kind.
    // The end of the worker's body runs the job's step at once; the job
    // timer stays for the repaints and the stop grace period. Queued: the
    // ending releases the worker, which is still emitting.
    connect(ffmpeg.get(), &FFmpegEngine::ended, this, &MainEngine::onJobTick, Qt::QueuedConnection);
    // The job's place among the running jobs is free once its last ffmpeg
    // run has ended; its item stays busy until the check of its output has
    // decided how the job ended.
    connect(ffmpeg.get(), &FFmpegEngine::lastRunEnded, this, &JobController::leftLane);
    ffmpeg->start();

    EngineHost& host = engineHost();
    // 4.-7. The item and the windows.
    repaintOwnRows();
    BatchItem& item = *item_;
    item.qValue = 0;
    item.IsConverting = true;
    item.IsConverted = false;
    item.failure.clear();
    item.sourceKept.clear();
    item.outputNotShown.clear();
    // The earlier file under the output's name is kept as the work begins
    // (FFmpegEngine::beginBody), before any ffmpeg runs.
    host.initTerminal(item_, item.outputFile ? item.outputFile->name() : QString(), batchNumber());
    host.repaintLeftPane();
}

void MainEngine::requestStop(StopCause cause)
{
    if (ended_)
        return;
    item_->status = StatusStopRequested;
    if (cause == StopCause::ProgramEnd) {
        // What the run wrote goes at the end, unfinished: there is nothing
        // for ffmpeg to close first.
        stoppedByProgramEnd_ = true;
        if (ffmpeg)
            ffmpeg->stopNow();
    } else if (ffmpeg) {
        ffmpeg->requestStop();
    }
    // The ticks pass the stop on and end ffmpeg after the grace period.
    resumeJobTimer();
}

bool MainEngine::jobTimerMayRest() const
{
    // The other kinds show their progress on every tick.
    return job_.is<jobs::Encode>();
}

void MainEngine::resumeJobTimer()
{
    if (!ended_ && mTimer && !mTimer->isActive())
        mTimer->start();
}

void MainEngine::restJobTimerIfIdle()
{
    if (ended_ || !mTimer || !mTimer->isActive() || !jobTimerMayRest() || !ffmpeg || !ffmpeg->isBusy())
        return;
    if (ffmpeg->stopRequested() || engineHost().isTerminalVisible(item_))
        return;
    mTimer->stop();
}

void MainEngine::lookInOnRestingJob()
{
    if (ended_ || !mTimer || mTimer->isActive())
        return;
    // The tick due now; it rests the timer again when there is still
    // nothing for it to do (a stop written into the item's status is seen
    // here).
    mTimer->start();
    onJobTick();
}

void MainEngine::terminalShown()
{
    if (ended_)
        return;
    resumeJobTimer();
    engineHost().setTerminalText(item_, item_->EncodeTerminalOutput);
}

void MainEngine::clockTick()
{
    // The ending drops the item's hold on this controller; it lives until
    // the tick is over.
    const std::shared_ptr<MainEngine> self = weak_from_this().lock();
    // A resting job timer's tick of this second comes first, as the running
    // timer's would.
    lookInOnRestingJob();
    if (ended_)
        return;
    // The clock's estimate from what ffmpeg has reported up to now.
    if (ffmpeg)
        ffmpeg->readWaitingOutput();
    if (!ended_)
        ClockTimerAction();
}

bool MainEngine::clockRuns() const
{
    return clock_ != 0 && secondBeat().isJoined(clock_);
}

void MainEngine::stopClock()
{
    if (clock_)
        secondBeat().leave(clock_);
}

void MainEngine::ClockTimerAction()
{
    ++counter_;
    BatchItem& item = *item_;
    item.EncodeElapsedTime = elapsedTimeText(counter_);
    item.EncodeRemainingTime = remainingTimeText(counter_, item.Encoding_Progress, item.PlayTime);
}

void MainEngine::onJobTick()
{
    // The ending drops the item's and the timers' hold on this controller;
    // it lives until the handler has returned.
    const std::shared_ptr<MainEngine> self = weak_from_this().lock();
    if (job_.is<jobs::Preview>())
        TimerActionPreview();
    else if (job_.is<jobs::Disc>())
        TimerActionMakeISO();
    else if (job_.is<jobs::ImagesToMovie>())
        timerActionImagesToMovie();
    else
        TimerAction();
    restJobTimerIfIdle();
    if (self && ended_)
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [self] {}, Qt::QueuedConnection);
}

void MainEngine::timerActionImagesToMovie()
{
    TimerAction();
}

void MainEngine::TimerActionMakeISO()
{
    TimerAction();
}

void MainEngine::TimerActionPreview()
{
    TimerAction();
}

void MainEngine::TimerAction()
{
    if (ended_ || !ffmpeg || endingWaits_)
        return;
    EngineHost& host = engineHost();
    BatchItem& item = *item_;
    if (job_.is<jobs::Merge>())
        host.updateMergeProgress(runningJobState().ProgressMaximum, item.Encoding_Progress, item.EncodeElapsedTime,
                                 item.EncodeRemainingTime, item.EncodedFileSize);
    if (host.isTerminalVisible(item_))
        host.setTerminalText(item_, item.EncodeTerminalOutput);

    // The job ends only once its work is over (an ffmpeg being stopped has
    // ended, the DASH packaging has finished).
    if (ffmpeg->isBusy()) {
        ffmpeg->pollStop();
        return;
    }
    if (ffmpeg->hasError)
        errorEnding();
    else if (!ffmpeg->isReady) {
        if (ffmpeg->stopRequested())
            stopEnding();
    } else
        successEnding();
}

void MainEngine::deleteMotionDataFile()
{
    removeItemWorkFiles(*item_);
    // Every ending, a failed or stopped pass too, takes the pass statistics.
    removeWorkFilesBeside(ffmpeg ? ffmpeg->vidStabDataFile() : QString(), item_->outputFile);
}

void MainEngine::removeWorkFilesBeside(const QString& motionData, const File& outputFile)
{
    // The work folder may not answer as any other: the files go beside the
    // window, and the ending does not wait for them. Held past the
    // program's end, they go with its work folder at the next start.
    const QString workFolder = platform::userDataFolder();
    const QDateTime endedAt = QDateTime::currentDateTime();
    platform::workBeside(nullptr, platform::withTheirFolders({motionData, workFolder}),
                         [motionData, outputFile, endedAt] {
                             if (!motionData.isEmpty())
                                 QFile::remove(motionData);
                             removePassLogFiles(outputFile, endedAt);
                         },
                         {});
}

void MainEngine::repaintOwnRows()
{
    // A job of one item changes its own row only; a merge, a disc and a
    // movie of images stand for the whole batch.
    if (job_.standsForBatch())
        engineHost().repaintBatchList();
    else
        engineHost().repaintItemRow(item_);
}

void MainEngine::endRun(bool converted)
{
    mTimer->stop();
    stopClock();
    BatchItem& item = *item_;
    item.IsConverting = false;
    item.IsConverted = converted;
    // The scheduler sets the item idle and frees its place; its next pass
    // comes after this ending.
    emit ending(converted);
    repaintOwnRows();
}

void MainEngine::errorEnding()
{
    EngineHost& host = engineHost();
    BatchItem& item = *item_;
    const QString log = item.EncodeTerminalOutput;
    if (containsText(log, u"Too many packets buffered for output"))
        host.showHint(terminalHints(log, 0));
    if (containsText(log, u"srt: Invalid data found when processing input"))
        host.showHint(terminalHints(log, 1));
    host.setTerminalText(item_, log);
    // A full disk or an output folder that cannot be written is the reason
    // the user must know first, before the encoder's last statistics.
    const QString outside = ffmpeg ? ffmpeg->outsideCause() : QString();
    QString reason = outside.isEmpty() ? failureReason_ : outside;
    if (reason.isEmpty() && ffmpeg)
        reason = ffmpeg->failureSummary();
    // A tool's row keeps what it showed: its log names the failure.
    host.showErrorLog(item_, log, job_.rowBefore ? reason : QString());
    // The output of a damaged source holds what ffmpeg could make of it: it
    // stays for the user to judge, even where failed outputs go, and the
    // row names it.
    const bool keepOutput = ffmpeg && ffmpeg->keepsDamagedOutput();
    QStringList toKeep;
    if (keepOutput) {
        for (const QString& output : ffmpeg->expectedOutputs()) {
            // A file that is not whole never takes an earlier file's place:
            // that one comes back as the output is released.
            if (keepsEarlierFileOf(output)) {
                item.EncodeTerminalOutput += EOL()
                    + QStringLiteral("What this run wrote is not kept: the earlier file is back in its place, as it "
                                     "was: %1")
                          .arg(QDir::toNativeSeparators(output))
                    + EOL();
                continue;
            }
            toKeep << output;
        }
    }
    const bool refused = ffmpeg && ffmpeg->refusedAtStart();
    const QString before = failedOutputBefore();
    if (toKeep.isEmpty() && before.isEmpty()) {
        errorEndingWith(reason, QString(), keepOutput, refused, outside);
        return;
    }
    // The outputs kept and the file the row names are looked at beside the
    // window.
    auto kept = std::make_shared<QString>();
    whenEndingFilesDone(
        [toKeep, before, refused, kept] {
            for (const QString& output : toKeep) {
                keepOutputFile(output);
                if (kept->isEmpty() && QFileInfo::exists(output))
                    *kept = output;
            }
            // A red row run again keeps the output its last run left (back
            // in its place, or never touched): the row goes on naming it.
            if (kept->isEmpty() && !before.isEmpty()
                && (keepsEarlierFileOf(before) || (refused && QFileInfo(before).isFile())))
                *kept = before;
        },
        [this, reason, kept, keepOutput, refused, outside] {
            errorEndingWith(reason, *kept, keepOutput, refused, outside);
        });
}

void MainEngine::errorEndingWith(const QString& reason, const QString& kept, bool keepOutput, bool refused,
                                 const QString& outside)
{
    EngineHost& host = engineHost();
    BatchItem& item = *item_;
    item.failure.set(reason.isEmpty() ? QStringLiteral("Failed") : reason, kept);
    endRun(false);
    host.repaintLeftPane();
    deleteMotionDataFile();
    // A job refused as it began wrote nothing: what stands under its
    // output's name is the user's; so is what took the place of the file
    // its run wrote.
    const bool notItsOwn = ffmpeg && ffmpeg->outputsNotItsOwn();
    if (!keepOutput && !refused && !notItsOwn)
        deleteOutputAfterEnding(item, ffmpeg ? ffmpeg->plan() : job_.plan, true,
                                ffmpeg ? ffmpeg->expectedOutputs() : QStringList());
    releaseReservationsThen(
        [this, outside](bool) {
            tellEarlierFilesNotPutBack();
            // The watch log names what the row says. A source found no file
            // as the job began is told, and taken again, as the start's own
            // look would have refused it.
            BatchItem& ended = *item_;
            const QString told = ended.failure.reason();
            if (ended.fromWatchFolder && ffmpeg && ffmpeg->sourceRefusedAtStart()) {
                engineHost().watchedStartRefused(ended, engine::startRefusedText() + QLatin1Char(' ') + told);
                commonEnd(true);
                return;
            }
            logToWatchFolders(ended,
                              !outside.isEmpty()   ? outside + QStringLiteral(": error encoding.")
                                  : told.isEmpty() ? QStringLiteral("Error encoding.")
                                                   : QStringLiteral("Error encoding: ") + told);
            commonEnd(true);
        },
        QString());
}

void MainEngine::stopEnding()
{
    EngineHost& host = engineHost();
    BatchItem& item = *item_;
    // The program's end keeps no terminal text.
    if (!stoppedByProgramEnd_)
        host.setTerminalText(item_, item.EncodeTerminalOutput);
    endRun(false);
    host.repaintLeftPane();
    host.repaintBatchRows();
    deleteMotionDataFile();
    if (stoppedByProgramEnd_)
        endInterruptedJob(item);
    else
        logToWatchFolders(item, QStringLiteral("Encoding cancelled by user."));
    if (job_.is<jobs::Merge>())
        mergeReset();
    deleteOutputAfterEnding(item, ffmpeg ? ffmpeg->plan() : job_.plan, false,
                            ffmpeg ? ffmpeg->expectedOutputs() : QStringList());
    const bool givesFailedOutputBack = !failedOutputBefore().isEmpty() && keepsEarlierFileOf(failedOutputBefore());
    releaseReservationsThen(
        [this, givesFailedOutputBack](bool failedOutputThere) {
            tellEarlierFilesNotPutBack();
            // A red row's run stopped by the user: the output its last run
            // left is back in its place, and the row is as it was.
            if (givesFailedOutputBack && !stoppedByProgramEnd_ && failedOutputThere) {
                giveBackRowRunState(*item_, *job_.failedRunBefore);
                repaintOwnRows();
            }
            commonEnd(false);
        },
        givesFailedOutputBack ? failedOutputBefore() : QString());
}

void MainEngine::releaseReservationsThen(const std::function<void(bool)>& then, const QString& lookAt)
{
    // The reservations go (an earlier file kept aside comes back) beside
    // the window; what could not be put back is told once they are gone.
    const QStringList paths = reservedOutputPaths(*item_);
    auto there = std::make_shared<bool>(false);
    whenEndingFilesDone(
        [paths, lookAt, there] {
            for (const QString& path : paths)
                releaseOutputReservation(path);
            *there = !lookAt.isEmpty() && QFileInfo(lookAt).isFile();
        },
        [then, there] { then(*there); });
}

QString MainEngine::failedOutputBefore() const
{
    return job_.failedRunBefore ? job_.failedRunBefore->failureKeptOutput : QString();
}

void MainEngine::successEnding()
{
    if (endingWaits_)
        return;
    // ffmpeg's clean exit is not enough: an output that is gone or empty
    // (its folder removed during the run) makes this the error ending, and
    // the source stays where it is. An output changed since its check
    // (written to, replaced) is not what was judged whole: its source
    // stays. Both are looked at beside the window.
    const QStringList outputs = ffmpeg ? ffmpeg->expectedOutputs() : QStringList();
    const QStringList checked = ffmpeg ? ffmpeg->checkedOutputFiles() : QStringList();
    const bool preview = job_.is<jobs::Preview>();
    struct Found {
        IdentitiesNow now;
        QString missing;
    };
    auto found = std::make_shared<Found>();
    whenEndingFilesDone(
        [found, outputs, checked, preview] {
            found->now = identitiesOf(checked);
            if (!preview)
                found->missing = missingOutputReason(outputs);
        },
        [this, found] { successEndingWith(found->now, found->missing); });
}

void MainEngine::successEndingWith(const IdentitiesNow& now, const QString& missing)
{
    BatchItem& item = *item_;
    if (ffmpeg && ffmpeg->failOnOutputsChangedSinceCheck(now)) {
        errorEnding();
        return;
    }
    if (!missing.isEmpty()) {
        item.EncodeTerminalOutput += EOL() + missing + EOL();
        failureReason_ = missing;
        errorEnding();
        return;
    }
    // The outputs are the user's files now (an earlier file each wrote over
    // goes) and the source's date is copied, beside the window; the source
    // goes to the trash later, in its place among the ending's actions.
    const QStringList outputs = ffmpeg ? ffmpeg->expectedOutputs() : QStringList();
    endFiles_ = engine::successFilesOf(item, job_.convertsItsSource(), ffmpeg ? ffmpeg->sourceAtBegin() : std::nullopt);
    // A reservation the run did not write (an edited line that wrote
    // another name, the channels of a split) goes with them.
    const QStringList reserved = reservedOutputPaths(item);
    // A watched file's run is noted finished in the journal before its
    // outputs are kept: a program that dies between the two leaves an
    // output the next start removes as unfinished and encodes again under
    // its own name, never a kept one its watch list does not know of. The
    // watch list saves the end below; until then the journal holds it.
    QString finishedOutput, finishedSource;
    if (item.fromWatchFolder && item.sourcePath && item.outputFile) {
        finishedOutput = QFileInfo(item.outputFile->path()).absoluteFilePath();
        finishedSource = item.sourcePath->path();
    }
    whenEndingFilesDone(
        [outputs, reserved, files = endFiles_, finishedOutput, finishedSource] {
            if (!finishedOutput.isEmpty())
                noteRunFinished(finishedOutput, finishedSource);
            for (const QString& output : outputs)
                keepOutputFile(output);
            for (const QString& path : reserved)
                releaseOutputReservation(path);
            if (files.keepDate)
                engine::copySourceDateOf(files.source, files.output);
        },
        [this] { succeeded(); });
}

void MainEngine::succeeded()
{
    EngineHost& host = engineHost();
    BatchItem& item = *item_;
    item.Encoding_Progress = 100;
    // What the output leaves out of its source, as the row told before the
    // start.
    if (const QString& notKept = (ffmpeg ? ffmpeg->plan() : job_.plan).notKept;
        job_.is<jobs::Encode>() && !notKept.isEmpty())
        item.EncodeTerminalOutput += EOL() + notKept + EOL();
    host.setTerminalText(item_, item.EncodeTerminalOutput);
    endRun(true);
    deleteMotionDataFile();
    const QString log = item.EncodeTerminalOutput;
    item.EncodeTerminalOutput.clear();
    runEndActions(item_);
    if (!actionsAfterTrash_) {
        commonEnd(true);
        return;
    }
    // The source goes to the trash beside the window, then the actions after
    // it run.
    auto done = std::make_shared<engine::SuccessFilesDone>();
    const auto finish = [this, done, log] {
        BatchItem& ended = *item_;
        engine::runSuccessActionsAfterTrash(ended, *done);
        // A source that stayed where it is (changed since its encode began,
        // refused by the trash): the job's log says why, as its row does.
        if (!ended.sourceKept.isEmpty())
            engineHost().setTerminalText(item_,
                                         log + EOL() + sourceKeptText(ended.sourceKept) + QLatin1Char('.') + EOL());
        commonEnd(true);
    };
    if (!endFiles_.trash) {
        finish();
        return;
    }
    whenEndingFilesDone([files = endFiles_, done] { *done = engine::trashSourceOf(files); }, finish);
}

void MainEngine::whenEndingFilesDone(std::function<void()> work, const std::function<void()>& then)
{
    QStringList paths;
    if (item_->sourcePath)
        paths << item_->sourcePath->path();
    if (ffmpeg)
        paths += ffmpeg->expectedOutputs();
    endingWaits_ = true;
    const QString statusBefore = item_->StatusText;
    platform::workBeside(
        this, platform::withTheirFolders(paths), std::move(work),
        [this, then, statusBefore] {
            const std::shared_ptr<MainEngine> self = weak_from_this().lock();
            endingWaits_ = false;
            if (ended_)
                return;
            waitingNotice_.takeBack(item_, statusBefore);
            then();
        },
        [this](const QString& heldOn) {
            if (!ended_)
                waitingNotice_.show(item_, heldOn);
        });
}

void MainEngine::runEndActions(const BatchItemPtr& item)
{
    // A merge and a movie of images end with a word on the file they wrote.
    if (job_.is<jobs::Merge>() && item->outputFile)
        engineHost().showMessage(
            QStringLiteral("The batch files were merged into %1.").arg(item->outputFile->nativePath()));
    if (job_.is<jobs::ImagesToMovie>() && item->outputFile)
        engineHost().showMessage(
            QStringLiteral("The images were made into the movie %1.").arg(item->outputFile->nativePath()));
    // A source goes only where what was made of it was decoded whole: an
    // output the check could not read to its end failed the job.
    const QString& notKept = (ffmpeg ? ffmpeg->plan() : job_.plan).notKept;
    engine::runSuccessActionsBeforeTrash(*item, job_.is<jobs::Encode>() ? notKept : QString());
    actionsAfterTrash_ = true;
}

void MainEngine::mergeReset()
{
    if (!job_.is<jobs::Merge>())
        return;
    engineHost().resetMergeWindow();
    runningJobState().LeftPaneBusy = false;
    // The scheduler started the merge and counted it; the ending has
    // lowered that count already.
}

void MainEngine::commonEnd(bool withMergeReset)
{
    EngineHost& host = engineHost();
    // The settings a tool lent the item were the job's: its own come back.
    if (holdsLentSettings(*item_)) {
        returnLentSettings(*item_);
        host.showOwnSettingsAgain(item_);
    }
    if (withMergeReset)
        mergeReset();
    // A job over the batch was not its item's run: the row shows again what
    // it showed before (no "Restart" for an encode that did not happen, no
    // failure of the item's own).
    if (job_.rowBefore) {
        giveBackRowRunState(*item_, *job_.rowBefore);
        repaintOwnRows();
    }
    host.updateFileCountLabel();
    host.jobEndedShowPage();
    ffmpeg.reset();
    if (mTimer)
        mTimer->disconnect(this);
    stopClock();
    ended_ = true;
    if (item_->Engine.get() == this)
        item_->Engine.reset();
}

// ---- Clean-up ------------------------------------------------------------------

void MainEngine::tellEarlierFilesNotPutBack()
{
    const QStringList keptAs = takeEarlierFilesNotPutBack();
    if (keptAs.isEmpty())
        return;
    item_->EncodeTerminalOutput += EOL() + notPutBackMessage(keptAs) + EOL();
    engineHost().showMessage(notPutBackMessage(keptAs));
}

void MainEngine::DeleteDestination(const File& file)
{
    deleteJobOutput(*item_, file);
}

} // namespace kestrova
