#pragma once

// The check of one job's output once its last ffmpeg run has ended: the
// files the run reported writing are read beside the window
// (check/stream_lengths.h), each decoded to its end by the check's
// decoders (check/check_decoders.h), the fingerprints of the plan's
// output's first and last pictures and of the source's pictures near the
// times the plan names read beside that decode (check/picture_ends.h), and
// the verdict given on all of it against the job's plan and what it
// expects of its source (check/output_expectation.h). A merge's output is
// held to its parts (check/merge_check.h).
//
// It lives on the main thread and goes on from the answers of the reads
// and the decoders, never waiting for one. What it needs of its job (the
// looks at the job's folders, ffmpeg's probe of a file, the job's log and
// row, its stop) goes through its host, the job's engine, which also tells
// it when the job's stop or end leaves what it asked for unanswered.

#include "check/check_decoders.h"
#include "check/encode_report.h"
#include "check/merge_check.h"
#include "check/output_expectation.h"
#include "platform/file_identity.h"
#include "records/line_plan.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kestrova::engine {

// What stands under each of some files' names now (nullopt: nothing there).
using FileIdentities = QHash<QString, std::optional<platform::FileIdentity>>;
// Looks at each file, on any thread.
FileIdentities identitiesOf(const QStringList& files);

// What the check needs of the job it checks.
class OutputCheckHost {
public:
    virtual ~OutputCheckHost() = default;
    // The job still runs: nothing of the check goes on once it is over.
    virtual bool jobRunning() const = 0;
    virtual bool stopRequested() = 0;
    // Runs a step of the check; a failure it throws ends the job with its
    // reason.
    virtual void guarded(const std::function<void()>& step) = 0;
    // Goes on with `then` once the job's paths answer, `work` done beside
    // the window first (it takes values and leaves what it finds where it
    // captured it); nothing goes on once the job is over.
    virtual void whenFoldersAnswer(const std::function<void()>& then, std::function<void()> work) = 0;
    // ffmpeg's whole report of `file` opened as an input, to `done`.
    virtual void probeReport(const QString& file, std::function<void(const QString& report)> done) = 0;
    // Appends `text` to the job's log.
    virtual void log(const QString& text) = 0;
    // The row says that the output is being checked.
    virtual void showChecking() = 0;
    // The row is drawn again (a decode has begun).
    virtual void repaintRow() = 0;
};

// What the job's log says of a source that changed since its packets were
// read at the import: the output is held to the file as it is now.
QString sourceChangedNote();

// What the job's last run left for its check.
struct CheckedRun {
    // The item's source as the line reads it, and as it stood when the job
    // began (nullopt: nothing stood there, and it is not read).
    QString source;
    std::optional<platform::FileIdentity> sourceAtBegin;
    // ffmpeg's output report heads of the run ("Output #0, mp4, to
    // '<name>':"), its report, its own messages, the time of its last
    // status line (-1 before any).
    QStringList outputHeads;
    EncodeReport report;
    QString messages;
    double statusSeconds = -1;
    // The seconds of media the job produces, and the clock of its encode:
    // a decode may take as long as the media plays and twice as long as
    // the encode took.
    double mediaSeconds = 0;
    QElapsedTimer encodeClock;
};

// How the check ended: the output held (no failure), or the job red with
// `failure`: an output not the file its run left (notItsOwn: what stands
// there is not the job's), or one judged damaged or short (judged: what it
// wrote is kept for the user).
struct CheckEnd {
    QString failure;
    bool notItsOwn = false;
    bool judged = false;
    bool failed() const { return !failure.isEmpty(); }
};

class JobOutputCheck : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const CheckEnd& end)>;

    // The check of a job over `plan`'s output, expecting `expected` of its
    // source; the decodes go to `decoders`.
    JobOutputCheck(OutputCheckHost& host, CheckDecoders& decoders, OutputExpectation expected, PlannedOutput plan,
                   QObject* parent = nullptr);
    ~JobOutputCheck() override;

    // Checks the output of a job of one source: `done` gets the end on a
    // later turn (or within this call where the reads find nothing to
    // judge). `left` is each reported output as its run left it.
    void check(CheckedRun run, const FileIdentities& left, Done done);
    // Checks a merge's output against its parts.
    void checkMerge(CheckedRun run, std::vector<MergePart> parts, Done done);

    // The decodes and fingerprints asked for are not waited for any more;
    // with `stopped` (the job's stop), a step waiting for them gets the
    // stop on a later turn, and the check ends without a failure.
    void leave(bool stopped);

    // The files the check read and judged, as ffmpeg left them, but those in
    // `takenAside` (files the packaging took).
    QStringList checkedFiles(const QStringList& takenAside) const;
    // Why an output the check read is no longer the very file it decoded
    // (grown, written to, another file in its place): a reason for the
    // job's log, after "The output changed after its check: "; nullopt where
    // every one of them (but those in `takenAside`) still is.
    std::optional<QString> changedSinceCheck(const FileIdentities& now, const QStringList& takenAside) const;

private:
    enum class DecodeEnd { Ran, DecoderStopped, Stopped };
    using DecodeHandler =
        std::function<void(DecodeEnd end, std::optional<DecodedFile> decoded, const QString& failure)>;
    using FingerprintHandler = std::function<void(DecodeEnd end, const std::optional<PictureFingerprints>& outputEnds,
                                                  const std::optional<PictureFingerprints>& sourceNear)>;
    struct PictureEndsRead;

    void decodeOutputs(OutputReadings read, size_t next);
    void decodeOutputsNow(OutputReadings read, size_t next, const FileIdentities& now);
    // One decode of `file` (its picture decoded, or its packets counted),
    // bounded in time; with `ends`, the fingerprints of its picture's ends
    // taken from it.
    void decodeOutput(const QString& file, bool picture, bool ends, DecodeHandler done);
    bool picturesEndsWanted(const OutputReadings::Output& output) const;
    void readPictureEnds(OutputReadings read);
    // Asks for the fingerprints of the source near the plan's times and of
    // the output's ends, those of the output from its decode where
    // `outputFromDecode` (takeDecodedEnds gives them).
    void askPictureEnds(bool outputFromDecode = false);
    void takePictureEnds(const std::shared_ptr<PictureEndsRead>& ends, bool ofSource, const DecodeOutcome& outcome);
    void takeDecodedEnds(const std::optional<DecodedFile>& decoded, const QString& failure);
    void whenPictureEnds(FingerprintHandler done);
    void leavePictureEnds(bool stopped);
    void leaveDecode(bool stopped);
    void judge(const OutputReadings& readings);
    void judgeMerge(const std::vector<MergePart>& parts, const MergedFile& merged);
    qint64 decodeBound() const;

    void failDecoderStopped(const QString& file, const QString& failure, const QStringList& outputs);
    void failJudged(const QString& reason, const QStringList& outputs);
    void failUnread(const QStringList& refusals, const QString& heading = {});
    std::optional<QString> replacedSince(const OutputReadings& read, const FileIdentities& now) const;
    bool failOnReplaced(const OutputReadings& read, const FileIdentities& now);
    // The check has ended: `done` gets how.
    void finish();

    OutputCheckHost& m_host;
    CheckDecoders& m_decoders;
    const OutputExpectation m_expected;
    // The job's plan; let go of its source's packets where the source
    // changed since the import read them.
    PlannedOutput m_plan;
    CheckedRun m_run;
    OutputExpectation m_expectation;
    Done m_done;
    CheckEnd m_end;
    // The decode asked of the decoders (0: none) and its handler.
    quint64 m_decodeRequest = 0;
    DecodeHandler m_decodeDone;
    // The fingerprints asked for (none: not asked).
    std::shared_ptr<PictureEndsRead> m_ends;
    // The outputs the check read, as ffmpeg left them.
    std::vector<std::pair<QString, platform::FileIdentity>> m_checked;
};

} // namespace kestrova::engine
