#pragma once

// FFmpegEngine: the work of one job (engine/job.h), the job's own plan of
// its item's lines (records/line_plan.h). It runs the analysis passes
// the item's settings ask for (black frames and audio peak normalisation
// first, then EBU R128 loudness, dual-pass loudness normalisation, crop
// detection and stabilisation analysis in the order their filters stand in
// the line's chains), puts the measured values into its copy's lines, runs
// the plan's passes and its encode line, then the DASH packaging and, for a
// preview job, the playback.
//
// It lives on the main thread: every step starts one ffmpeg process through
// platform::ProcessRunner and goes on from the runner's signals, so it never
// blocks and never runs a nested event loop. It works on the job's item and
// inputs (handles, never row numbers): rows may be removed or moved while
// it runs.
//
// Outcome: hasError (a run failed without a stop request, or ffmpeg's own
// messages held a known error) and isReady (the work is over and was not
// stopped). Both are final once isBusy() is false.

#include "batch/output_reservations.h"
#include "check/encode_report.h"
#include "check/job_output_check.h"
#include "engine/held_folder_notice.h"
#include "engine/job.h"
#include "engine/progress_parse.h"
#include "ffmpeg/console_lines.h"
#include "platform/file_identity.h"
#include "records/line_plan.h"
#include "records/records_fwd.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrova {

// What stands under each of some files' names now, as the check and the
// ending look at them beside the window (nullopt: nothing there), and the
// look at them, on any thread.
using IdentitiesNow = engine::FileIdentities;
using engine::identitiesOf;

namespace platform {
class ProcessRunner;
}

class FFmpegEngine : public QObject {
    Q_OBJECT
public:
    explicit FFmpegEngine(Job job, QObject* parent = nullptr);
    ~FFmpegEngine() override;

    // ---- Progress and outcome, read by the controller's timers ----
    qint64 progressmax = 0;   // whole seconds of media the job produces
    qint64 progressvalue = 0; // whole seconds produced so far
    bool isReady = false;
    bool hasError = false;
    bool PreviewIsEncoded = false;
    bool PreviewIsStopped = false;

    const BatchItemPtr& item() const { return item_; }
    // The job it runs (its kind and inputs).
    const Job& job() const { return job_; }
    // The plan the job runs: the job's own, its markers filled as the
    // analysis passes measure.
    const LinePlan& plan() const { return plan_; }

    // Starts the body on the next turn of the event loop (after the caller
    // has finished setting the job up).
    void start();
    // True from start() until the body has reached its end.
    bool isBusy() const { return state_ == State::Running; }
    bool hasEnded() const { return state_ == State::Ended; }

    // A stop request: kept here, so that no later step can lose it. The
    // running ffmpeg gets "q" at once; no further step starts.
    void requestStop();
    // True once a stop was requested (also through the item's status 3,
    // which this latches).
    bool stopRequested();
    // Called on every job timer tick: latches a stop written into the
    // item's status, repeats "q" to the running process and kills that
    // process once the grace period is over.
    void pollStop();
    void setStopGracePeriod(int msecs) { graceMs_ = msecs; }
    // How long an ffmpeg that said it failed may take to end before it gets
    // "q", and again before it is killed.
    void setLastWordsGracePeriod(int msecs) { lastWordsGraceMs_ = msecs; }
    // The stop as the program ends: its ffmpeg is killed at once, as
    // nothing it would still write is kept.
    void stopNow();
    bool isProcessRunning() const;
    // Reads what the running ffmpeg has written since its output was last
    // read, on a beat of the second: it is read once on each beat (this
    // call comes first, for the job's clock), and at its end.
    void readWaitingOutput();

    // The motion data file of this job's stabilisation analysis (empty when
    // the job has none); the job's ending deletes it.
    QString vidStabDataFile() const { return vidStabDataFile_; }
    // The options the black-frame pass found (" -ss ..." / " -t ...").
    QString blackDetectionSS() const { return blackSS_; }
    QString blackDetectionT() const { return blackT_; }

    // The files this job was to write, for the check at its successful
    // ending: the files ffmpeg reported opening for output in the job's
    // encode run (in a job of another kind, the last run that reported
    // any), the packaged DASH files it removed left out and its manifest
    // added; without such a report, the item's output file when the line
    // names it. A job kind with outputs of its own replaces it.
    virtual QStringList expectedOutputs() const;
    // A short reason for the row of a failed job: the failure this job
    // noted itself, else the last of ffmpeg's own messages of its last
    // run, else the last line of its log.
    QString failureSummary() const;
    // A cause outside the files that ffmpeg's messages name ("No space left
    // on device", "Disk quota exceeded", "Read-only file system"): the
    // failure's reason, told first; empty when none is named.
    QString outsideCause() const;
    // True when the job failed because its source is damaged: its encode
    // wrote less of a stream than the source holds, or ffmpeg met errors
    // reading or decoding the source (check/output_length.h). What it
    // wrote is the user's to judge, so it stays.
    bool keepsDamagedOutput() const { return damagedSource_; }
    // True when the check found something other than the file its run
    // wrote in an output's place (a named pipe, another file): what stands
    // there is not the job's, and no ending removes it.
    bool outputsNotItsOwn() const { return outputsNotItsOwn_; }
    // As the job is to end well: fails it (outputsNotItsOwn) where an
    // output the check read is no longer the very file ffmpeg closed and
    // the check decoded (grown, written to, another file in its place), so
    // that no source goes to the trash for a file that is not what was
    // checked. True then.
    bool failOnOutputsChangedSinceCheck(const IdentitiesNow& now);
    // The files the check read (those the DASH packaging took aside), whose
    // identities now failOnOutputsChangedSinceCheck is given.
    QStringList checkedOutputFiles() const;
    // True when the job was refused as it began, before any ffmpeg ran: a
    // source that is no longer a regular file, an earlier output it could
    // not keep. Nothing of its outputs is touched.
    bool refusedAtStart() const { return refusedAtStart_; }
    // Refused so for its source: what a start's own look refuses too.
    bool sourceRefusedAtStart() const { return sourceRefusedAtStart_; }
    // The item's source as the job began, before any ffmpeg opened it (its
    // links followed): the check reads, and the trash takes, only that
    // very file, unchanged. nullopt where nothing stood there.
    const std::optional<platform::FileIdentity>& sourceAtBegin() const { return sourceAtBegin_; }

    // Milliseconds the DASH step waits after the packaging run.
    void setDashSettleTime(int msecs) { dashSettleMs_ = msecs; }

signals:
    // The job's last ffmpeg run has ended: what is left (the check of its
    // output) runs beside other jobs and starts no encode. The body goes on
    // to its end, which decides how the job ended.
    void lastRunEnded();
    // The body has reached its end.
    void ended();

protected:
    // ---- The work of other job kinds; a subclass replaces it ----
    // The DVD/ISO job. Calls kindWorkFinished() when it is over; isReady is then
    // raised unless the job was stopped.
    virtual void MakeISOCode();
    // The images-to-movie job: sets isReady and hasError itself, then calls
    // kindWorkFinished().
    virtual void imageSequenceCode();
    // The playback of a preview job, after its encode (also after a stop);
    // calls previewFinished() when it is over.
    virtual void PreviewCode();
    void kindWorkFinished();
    void previewFinished();

    // ---- Process runs for the body and its subclasses ----
    struct RunOutcome {
        int exitCode = 0;
        bool crashed = false;
        bool failedToStart = false;
        QString failure;  // why the process could not be started
        QString heldBack; // output that arrived while a stop was requested
        bool stopped = false;
        // ffmpeg said it failed (`lastWords`, engine_text.h's
        // isFfmpegLastWordsLine) and did not end: the run ended it.
        bool endedAfterLastWords = false;
        QString lastWords;
        bool failed() const { return failedToStart || crashed || exitCode != 0 || endedAfterLastWords; }
    };
    using ChunkHandler = std::function<void(const QString& chunk)>;
    using EndHandler = std::function<void(const RunOutcome& outcome)>;
    // Runs the current ffmpeg executable with `arguments`. Each chunk of its
    // merged output goes to onChunk, except while a stop is requested: that
    // output is held back and handed to onEnd. onEnd runs on a later turn of
    // the event loop, after the process has ended.
    void runFFmpeg(const QStringList& arguments, const QProcessEnvironment& env, ChunkHandler onChunk,
                   EndHandler onEnd);
    // The arguments and environment of an encode line (a command text, which
    // may begin with "set NAME=VALUE &&" settings); false with *error set
    // when the text cannot be used.
    bool encodeCommand(const QString& line, QStringList* arguments, QProcessEnvironment* env, QString* error) const;
    // Runs an encode line (runFFmpeg with the line's encodeCommand); false
    // with *error set, and nothing run, when the line cannot be used.
    bool runEncodeLine(const QString& line, ChunkHandler onChunk, EndHandler onEnd, QString* error);
    // The terminal log header of a line: the quoted executable, the line and
    // two line ends.
    static QString terminalHeader(const QString& line);
    // Reads a chunk of the current run's output line by line: ffmpeg's own
    // messages are kept for the error check, and each status line goes to
    // `onStatus` (when given).
    void readConsole(const QString& chunk, const std::function<void(const QString& statusLine)>& onStatus);
    // The outcome of an encode run: a run that failed (exit status, crash,
    // no start) counts first; a clean exit still fails when ffmpeg's own
    // messages hold a known error. Appends why to the log.
    bool encodeRunFailed(const RunOutcome& outcome);
    // Keeps the line's output report heads ("Output #0, ..., to '<name>':",
    // the lines of a name with line breaks joined to it).
    void noteOutputReport(const QString& line);

    // The VOB files of a DVD job, in order.
    std::vector<File> VOBFiles;
    // Ends the body with an error shown in the item's log.
    void failJob(const QString& message);
    // Goes on with `then` once the paths of the job answer, on a later turn
    // of the event loop (the window's thread never waits for them); where
    // they have not answered within the look's bound, the row says meanwhile
    // which folder does not answer (nothing goes on once the job is over).
    // With `work`, that work is done beside the window first (it takes values
    // and leaves what it finds where it captured it); `abandoned` runs where
    // it is done once the job is over.
    void whenFoldersAnswer(const std::function<void()>& then, std::function<void()> work = {},
                           const std::function<void()>& abandoned = {});

private:
    enum class State { Idle, Running, Ended };
    enum class Step { Begin, Pass, KindWork, Dash, Preview, End };
    struct ActiveRun;

    void advance(Step step);
    void runStep(Step step);
    template <class F>
    void guarded(F&& f);
    void finishRun(const std::shared_ptr<ActiveRun>& run, RunOutcome outcome);
    // ffmpeg said its last words (`words`) in `run`: a moment later the
    // run, still going, gets "q", and a moment after that its process is
    // killed.
    void endAfterLastWords(const std::shared_ptr<ActiveRun>& run, const QString& words);
    // Where a run's verbose lines go (its closing counts, for the check).
    std::function<void(const QString&)> verboseReader();
    void abandonActiveRun();
    void latchStop();
    // Runs one measurement and hands its whole console output to `done`.
    void measure(const QStringList& arguments, std::function<void(const QString& output)> done,
                 const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());
    // What a measuring pass runs: the main line's own inputs, trim and chain
    // up to the filter holding `marker`, that filter replaced by
    // `measureFilter` (engine::chainMeasureArguments), with the line's
    // environment; `fallback` on the source when the line has no such chain.
    struct Measurement {
        QStringList arguments;
        QProcessEnvironment env;
    };
    Measurement chainMeasurement(bool audio, QStringView marker,
                                 const std::function<QString(const QString&)>& measureFilter,
                                 const QStringList& fallback) const;

    // The checks of the job's begin (its sources, the earlier file under
    // its output's name, kept), then its passes.
    void beginBody();
    // The earlier file is copied on a worker thread; the passes begin once
    // the copy is whole.
    void copyEarlierFileThenBegin(EarlierFileCopy copy);
    void beginPasses();
    // The job ends before any ffmpeg ran, with the reason in its log.
    void refuseStart(const QString& reason);
    // The analysis passes (their table and their own parts).
    struct AnalysisPasses;
    // The passes that run in the table's order; the ones measuring through
    // the main line's chains follow, planned once those have run.
    void planPasses();
    void planChainPasses();
    // The next analysis pass (the one after the last): it runs when its
    // setting is there, and its measured values go into the plan's lines.
    void runPass();
    // An analysis pass's progress from a status line: the percentage (never
    // going back) and `sizeText` from the first second on (a null text
    // clears the size).
    void showPassProgress(const QString& statusLine, qint64& shown, const QString& sizeText);
    // The output handler of an analysis run: its progress shown from the
    // status lines (showPassProgress), each chunk then handed to `alsoRead`
    // (when given).
    ChunkHandler analysisChunks(const QString& sizeText, ChunkHandler alsoRead = {});
    void runKindWork();
    void onePass();
    // The plan's preliminary pass at `index`, then the next; the final pass
    // after the last.
    void preliminaryPass(qsizetype index);
    // The output handler of the passes of a multi-pass encode.
    ChunkHandler multiPassChunks();
    void finalPass();
    // After the encode run: tells that the job's last run has ended (unless
    // the DASH packaging follows), then, when the encode ended well, has
    // its output checked (check/job_output_check.h): what the check finds
    // wrong fails the job (hasError, keepsDamagedOutput or
    // outputsNotItsOwn, the reason noted). Goes on with `then` once the
    // check has decided.
    // The output's folder answers first (whenFoldersAnswer): nothing of
    // the check, nor of the ending after it, waits on the main thread for
    // a folder that does not.
    void checkOutput(std::function<void()> then);
    void checkAnsweredOutput(std::function<void()> then, const IdentitiesNow& left);
    // The paths the job's work touches on disk: its sources, its outputs,
    // and their folders.
    QStringList jobPaths() const;
    // The begin's work on disk done: the job refused, or begun.
    void beginWith(const std::optional<QString>& refused, const std::optional<platform::FileIdentity>& source,
                   const RunBeginning& begins);
    // The check of the job's output (check/job_output_check.h), made as
    // it is first needed, and what the job's last run left for it.
    struct CheckHost;
    engine::JobOutputCheck& outputCheck();
    engine::CheckedRun checkedRun() const;
    bool dashStepRuns() const;
    // Keeps the time of a status line of the encode run.
    void noteStatusTime(const QString& statusLine);
    void dashStep();
    // The packaging run, told what the manifest was before it (its time of
    // change; none where there was no manifest).
    void runDashPackaging(const QStringList& files, const QString& manifest, const std::optional<QDateTime>& before);
    void endBody();

    engine::ProgressCounters counters() const { return {progressmax, progressvalue}; }

    const Job job_;
    const BatchItemPtr item_;
    LinePlan plan_;
    State state_ = State::Idle;
    std::shared_ptr<ActiveRun> active_;
    bool stop_ = false;
    QElapsedTimer stopClock_;
    int graceMs_ = 10000;
    int lastWordsGraceMs_ = 2000;
    int dashSettleMs_ = 2000;
    QString blackSS_;
    QString blackT_;
    QString vidStabDataFile_;
    // Where the black at the source's start ends (0: none found), for the
    // black frame trim's length.
    double blackStart_ = 0;
    // The job's analysis passes (rows of the table) in their order, the next
    // one to run, and whether the chain passes are in the order yet.
    std::vector<size_t> passOrder_;
    size_t nextPass_ = 0;
    bool chainPlanned_ = false;
    bool encodeWork_ = false;
    bool encodeReady_ = false;
    bool refusedAtStart_ = false;
    bool sourceRefusedAtStart_ = false;
    // What the row says while the job waits for a folder to answer.
    engine::HeldFolderNotice waitingNotice_;
    // The current run's output: its lines and ffmpeg's own messages in it.
    ffmpeg::ConsoleReader console_;
    QString messages_;
    QStringList runArguments_;
    // The output report heads of the current run, and of the last run that
    // had any.
    QStringList runOutputHeads_;
    QStringList outputHeads_;
    QStringList dashRemoved_;
    QString dashManifest_;
    QString failureNote_;
    // The time of the current run's last status line, -1 before any.
    double lastStatusSeconds_ = -1;
    // What the current run's output told of its streams and of the
    // source's errors.
    engine::EncodeReport report_;
    // How long the encode has run (an output's decode is bounded by it).
    QElapsedTimer encodeClock_;
    bool damagedSource_ = false;
    std::optional<platform::FileIdentity> sourceAtBegin_;
    bool outputsNotItsOwn_ = false;
    std::unique_ptr<CheckHost> checkHost_;
    std::unique_ptr<engine::JobOutputCheck> check_;
};

} // namespace kestrova
