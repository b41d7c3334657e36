/*
 * Carries a finished run's output through a chain of asynchronous steps to one verdict. check()
 * reads the files on a worker thread, then decodeOutputs and decodeOutputsNow take the outputs one
 * by one, readPictureEnds joins the fingerprints to the readings, and judge weighs them;
 * checkMerge does the same with a single file and judgeMerge. The readings travel by move from
 * step to step, while the run, the pending requests and the end are members. A step that fails
 * first fills m_end through one of the fail methods and then calls finish, which hands m_end to
 * the caller. Since time passes between steps, each stage asks again whether the job still runs,
 * was stopped, or had an output replaced.
 */
#include "check/job_output_check.h"

#include "check/output_check.h"
#include "check/output_length.h"
#include "check/planned_output_check.h"
#include "check/stream_lengths.h"

#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QRegularExpression>
#include <QtConcurrent>

#include <algorithm>

namespace kestrova::engine {

namespace {

// An empty identity, which is also what a lookup of an unknown name gives, counts as not regular.
bool isRegularFile(const std::optional<platform::FileIdentity>& identity)
{
    return identity && identity->regular;
}

} // namespace

FileIdentities identitiesOf(const QStringList& files)
{
    FileIdentities now;
    // Every name gets an entry, even where nothing stands under it, and a name listed twice keeps
    // the later look.
    for (const QString& file : files)
        now.insert(file, platform::identityOf(file));
    return now;
}

// One joint read of the output's and the source's pictures. The answers hold it by shared pointer,
// so one that comes after m_ends has moved on still writes into its own record and not into a
// newer one.
struct JobOutputCheck::PictureEndsRead {
    // Request numbers of the decoders, 0 where none is outstanding; leavePictureEnds cancels just
    // those that are not 0.
    quint64 outputRequest = 0;
    quint64 sourceRequest = 0;
    bool outputFromDecode = false; // the output's from its decode
    // Empty means not answered yet. An outcome without fingerprints is an answer too, and ends the
    // wait for that half.
    std::optional<DecodeOutcome> output;
    std::optional<DecodeOutcome> source;
    // Set only when the check reaches whenPictureEnds before both halves are in.
    FingerprintHandler waiting;
};

// The host and the decoders are held by reference and must outlive the check, whose destructor may
// still cancel requests.
JobOutputCheck::JobOutputCheck(OutputCheckHost& host, CheckDecoders& decoders, OutputExpectation expected,
                               PlannedOutput plan, QObject* parent)
    : QObject(parent), m_host(host), m_decoders(decoders), m_expected(std::move(expected)), m_plan(std::move(plan))
{}

JobOutputCheck::~JobOutputCheck()
{
    // The answers asked for capture this object, so what is outstanding is cancelled before it
    // goes, and no handler is told.
    leave(false);
}

void JobOutputCheck::leave(bool stopped)
{
    // At most one of the two has a step to tell: the picture ends are waited for only once the
    // last decode has answered. A stop during the file reads finds neither, and the next step sees
    // it by asking the host.
    leaveDecode(stopped);
    leavePictureEnds(stopped);
}

void JobOutputCheck::finish()
{
    // A verdict can be reached while the source's fingerprints are still being read, as when an
    // output was replaced; that read is given up here.
    leavePictureEnds(false);
    // Moved out before the call, so that a second finish does nothing and `done` may start another
    // check from within.
    Done done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done(m_end);
}

qint64 JobOutputCheck::decodeBound() const
{
    // A decode that does not end is ended: the output is not known to be
    // whole then. It may take as long as the media plays, and as long
    // again as the encode took, and a minute.
    const double media = std::max(0.0, m_run.mediaSeconds);
    // In milliseconds: 10 s of media and an encode clock at 5 s give 60000 + 10000 + 2 * 5000 =
    // 80000. The clock is read at each call, so a later decode gets a longer bound. A negative
    // media length counts as 0.
    return 60000 + qint64(media * 1000) + 2 * m_run.encodeClock.elapsed();
}

// ---- A job of one source -----------------------------------------------------

QString sourceChangedNote()
{
    return QStringLiteral("The source has changed since it was added: the output is held to the file as it is now, "
                          "not to the times its packets had then.");
}

void JobOutputCheck::check(CheckedRun run, const FileIdentities& left, Done done)
{
    m_run = std::move(run);
    m_end = {};
    // The times of the source's packets hold the file they were read of.
    if (!m_plan.sourcePacketsOf.isEmpty()
        && (!m_run.sourceAtBegin || m_run.sourceAtBegin->text() != m_plan.sourcePacketsOf)) {
        // This changes the plan for good, so all later steps, the fingerprint ask among them, work
        // from the plan without those packets.
        m_plan.forgetSourcePackets();
        m_host.log(sourceChangedNote());
    }
    OutputReadings readings;
    readings.report = m_run.report;
    readings.estimatedLength = lengthIsEstimated(m_run.messages);
    readings.statusSeconds = m_run.statusSeconds;
    // What the job expects of its source; what its line leaves of it is
    // the plan's (the black-frame trim the job found is in it).
    m_expectation = m_expected;
    // The number ties a file to its streams in the report: "Output #1, mp4, to 'b.mp4':" gives 1,
    // which decodeOutputsNow passes to outputStreams.
    static const QRegularExpression number(QStringLiteral("^Output #(\\d+),"));
    for (const QString& head : m_run.outputHeads) {
        const QString file = reportedOutputFile(head);
        if (!file.isEmpty()) {
            OutputReadings::Output output;
            output.number = number.match(head).captured(1).toInt();
            output.file = file;
            // The file as ffmpeg left it: the check reads that file only.
            output.identity = left.value(file);
            readings.outputs.push_back(output);
        }
    }
    m_host.showChecking();
    m_done = std::move(done);
    // The files are read beside the main thread; what they say comes back
    // to it.
    struct Readings {
        OutputReadings read;
        QStringList refusals;
        FileIdentities now; // the outputs once read
    };
    auto* watcher = new QFutureWatcher<Readings>(this);
    // Connected before setFuture below, so that a read that ends at once is not missed.
    connect(watcher, &QFutureWatcher<Readings>::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_host.guarded([&] {
            Readings result = watcher->result();
            OutputReadings read = std::move(result.read);
            // One refused output ends the whole check, even if the others were read: no verdict is
            // given on a part of the outputs.
            if (!result.refusals.isEmpty()) {
                failUnread(result.refusals);
                finish();
                return;
            }
            // The status line's time counts from the source's first
            // timestamp once the line copies them: only the output's own
            // length tells then.
            const bool lengthsKnown = std::any_of(read.outputs.begin(), read.outputs.end(), [](const auto& output) {
                return output.streams
                    && std::any_of(output.streams->begin(), output.streams->end(),
                                   [](const ContainerStream& s) { return s.seconds.has_value(); });
            });
            // ffmpeg's own read of the output opens it by its name: only
            // while it is still the file the run wrote.
            if (m_plan.spanTold && m_plan.copiesTimestamps && !lengthsKnown && !read.outputs.empty()
                && isRegularFile(result.now.value(read.outputs.front().file))) {
                // Looked at before the probe because ffmpeg would open whatever now bears the
                // name, and its duration would be taken for the output's.
                if (failOnReplaced(read, result.now)) {
                    finish();
                    return;
                }
                const QString file = read.outputs.front().file;
                // The answer comes later, so the readings go along by value; decodeOutputs then
                // asks anew about the job and its stop.
                m_host.probeReport(file, [this, read](const QString& report) mutable {
                    read.probedSeconds = reportedDuration(report);
                    decodeOutputs(std::move(read), 0);
                });
                return;
            }
            decodeOutputs(std::move(read), 0);
        });
    });
    // The worker gets copies and touches no member, so it can run on even if the check is
    // destroyed meanwhile.
    watcher->setFuture(QtConcurrent::run([source = m_run.source, encoded = m_run.sourceAtBegin, readings]() mutable {
        QStringList refusals;
        // A source that changed since the job began is not what the
        // output was made of: its lengths say nothing of the output
        // (the trash leaves it where it is, and says why).
        if (encoded) {
            const CheckedRead sourceRead = readFileForCheck(source, encoded);
            readings.source = sourceRead.streams;
            readings.sourceEndsPartWay = sourceRead.transportEndsPartWay;
        }
        // An output with no identity from its run is left unread, as there is nothing to hold the
        // file to.
        for (OutputReadings::Output& output : readings.outputs) {
            if (!output.identity)
                continue;
            CheckedRead read = readFileForCheck(output.file, output.identity);
            if (!read.refusal.isEmpty())
                refusals << read.refusal;
            output.streams = std::move(read.streams);
        }
        QStringList files;
        for (const OutputReadings::Output& output : readings.outputs)
            files << output.file;
        // Taken after the reads, so that a file replaced while they ran shows up in the comparison
        // before the probe.
        FileIdentities now = identitiesOf(files);
        return Readings{std::move(readings), refusals, std::move(now)};
    }));
}

// One turn of an asynchronous loop: each decode's handler comes back here with `next` raised by
// one. With two outputs it runs for 0 and 1, and at 2 decodeOutputsNow goes on to the picture
// ends.
void JobOutputCheck::decodeOutputs(OutputReadings read, size_t next)
{
    // Once the job is over the chain just ends, and `done` is not called.
    if (!m_host.jobRunning())
        return;
    if (m_host.stopRequested()) {
        finish();
        return;
    }
    // The outputs as they stand now, looked at beside the window.
    QStringList files;
    for (const OutputReadings::Output& output : read.outputs)
        files << output.file;
    auto now = std::make_shared<FileIdentities>();
    // Both callbacks need copyable captures, so the readings sit behind a shared pointer and are
    // moved out when the second step runs; `now` is shared the same way, written by the work and
    // read afterwards.
    auto held = std::make_shared<OutputReadings>(std::move(read));
    m_host.whenFoldersAnswer([this, held, next, now] { decodeOutputsNow(std::move(*held), next, *now); },
                             [now, files] { *now = identitiesOf(files); });
}

void JobOutputCheck::decodeOutputsNow(OutputReadings read, size_t next, const FileIdentities& now)
{
    if (m_host.stopRequested()) {
        finish();
        return;
    }
    // A file in an output's place since its run ended (a named pipe put
    // there, another file) is neither decoded nor judged.
    if (failOnReplaced(read, now)) {
        finish();
        return;
    }
    // Only a file that holds picture or sound is decoded: a cover among
    // them, which a picture format writes as its one frame.
    const auto decodable = [&](const OutputReadings::Output& output) {
        const std::vector<EncodeReport::Stream> streams = read.report.outputStreams(output.number);
        return isRegularFile(now.value(output.file))
            && std::any_of(streams.begin(), streams.end(),
                           [](const EncodeReport::Stream& s) { return s.kind != StreamKind::Other; });
    };
    // Outputs passed over here get no decode but stay in the readings, so judge still sees them.
    while (next < read.outputs.size() && !decodable(read.outputs[next]))
        ++next;
    if (next >= read.outputs.size()) {
        readPictureEnds(std::move(read));
        return;
    }
    // The picture is decoded whole whatever becomes of the source: the
    // output is held to the same findings with the trash on and off. Its
    // ends are read by that very decode where they will be wanted.
    const QString file = read.outputs[next].file;
    // Asked while `read` still holds the outputs, before the move below. A read already held in
    // m_ends is not asked for twice.
    const bool endsWanted = !m_ends && picturesEndsWanted(read.outputs[next]);
    decodeOutput(file, true, endsWanted,
                 [this, read = std::move(read), next, file](DecodeEnd end, std::optional<DecodedFile> decoded,
                                                            const QString& failure) mutable {
                     if (end == DecodeEnd::Stopped) {
                         // Goes back through decodeOutputs with the same `next`, where the stop is
                         // seen and the check finishes without a failure.
                         decodeOutputs(std::move(read), next);
                         return;
                     }
                     if (end == DecodeEnd::DecoderStopped) {
                         QStringList outputs;
                         for (const OutputReadings::Output& output : read.outputs)
                             outputs << output.file;
                         failDecoderStopped(file, failure, outputs);
                         finish();
                         return;
                     }
                     OutputReadings::Output& output = read.outputs[next];
                     // The decoder opens the output by name, so what it opened is compared with
                     // what the run left before its findings count.
                     if (decoded && output.identity) {
                         if (const std::optional<QString> other =
                                 decodedAnotherFile(output.file, *output.identity, *decoded)) {
                             failUnread({*other});
                             finish();
                             return;
                         }
                     }
                     // Worked out before the move on the next line empties `decoded`. A decode
                     // that ends early does not end the check: the next output follows, and the
                     // finding is left to the verdict.
                     output.undecodable = !decoded || !decoded->decodedToItsEnd();
                     output.decoded = std::move(decoded);
                     decodeOutputs(std::move(read), next + 1);
                 });
    if (endsWanted)
        askPictureEnds(true);
}

// One decode runs at a time; an earlier one still pending is cancelled and its handler dropped
// untold.
void JobOutputCheck::decodeOutput(const QString& file, bool picture, bool ends, DecodeHandler done)
{
    leaveDecode(false);
    m_decodeDone = std::move(done);
    // The ends are stored before the handler runs, because the handler of the last output goes
    // straight on to whenPictureEnds, which looks for them.
    const auto answered = [this, ends](const DecodeOutcome& outcome) {
        // Cleared first, so that nothing run from here tries to cancel a request that has been
        // answered.
        m_decodeRequest = 0;
        // The output's ends go where the check waits for them, whatever
        // else comes of the decode.
        if (ends)
            takeDecodedEnds(outcome.decoded, outcome.failure);
        // Moved out before it is called: the handler may start the next decode, which sets
        // m_decodeDone anew.
        DecodeHandler handler = std::move(m_decodeDone);
        m_decodeDone = nullptr;
        if (!m_host.jobRunning() || !handler)
            return;
        m_host.guarded([&] {
            // A stop goes before the result, even when the decode ran to its end.
            if (m_host.stopRequested())
                handler(DecodeEnd::Stopped, std::nullopt, QString());
            else if (!outcome.decoded)
                handler(DecodeEnd::DecoderStopped, std::nullopt, outcome.failure);
            else
                handler(DecodeEnd::Ran, outcome.decoded, QString());
        });
    };
    // With `ends` the `picture` flag is not passed on; the one caller that asks for ends wants the
    // picture decoded anyway.
    m_decodeRequest = ends ? m_decoders.decodeWithEnds(file, decodeBound(), answered)
                           : m_decoders.decode(file, picture, decodeBound(), answered);
    m_host.repaintRow();
}

// ---- The fingerprints ----------------------------------------------------------

bool JobOutputCheck::picturesEndsWanted(const OutputReadings::Output& output) const
{
    // Besides a plan that names times in the source, both files need an identity, since
    // readPictureEnds drops fingerprints it cannot tie to the file the job read or wrote.
    return sourceFingerprintAsk(m_plan) && m_run.sourceAtBegin && !m_run.source.isEmpty() && output.file == m_plan.file
        && output.identity;
}

void JobOutputCheck::readPictureEnds(OutputReadings read)
{
    const auto output = std::find_if(read.outputs.begin(), read.outputs.end(),
                                     [&](const OutputReadings::Output& o) { return o.file == m_plan.file; });
    // Of every job whose plan names its pictures, whatever the Trash
    // setting, of the very files the job read.
    if (output == read.outputs.end() || !picturesEndsWanted(*output) || !output->decoded || output->undecodable) {
        // The verdict then does without fingerprints, and a source read begun beside the decode is
        // cancelled.
        leavePictureEnds(false);
        judge(read);
        return;
    }
    // Usually the decode has begun this read already. If none is held, both files are asked for by
    // requests of their own.
    if (!m_ends)
        askPictureEnds();
    // Kept as text now, because `output` points into the readings that the handler takes over.
    const QString outputIdentity = output->identity->text();
    whenPictureEnds(
        [this, read = std::move(read), outputIdentity](DecodeEnd end, const std::optional<PictureFingerprints>& ends,
                                                       const std::optional<PictureFingerprints>& near) mutable {
            if (end == DecodeEnd::Stopped) {
                finish();
                return;
            }
            // Each of the very files the job read, or none.
            if (ends && ends->identity == outputIdentity) {
                read.outputEnds = ends;
                if (near && m_run.sourceAtBegin && near->identity == m_run.sourceAtBegin->text())
                    read.sourceNear = near;
            }
            judge(read);
        });
}

void JobOutputCheck::askPictureEnds(bool outputFromDecode)
{
    leavePictureEnds(false);
    const std::optional<FingerprintAsk> ask = sourceFingerprintAsk(m_plan);
    // Leaves m_ends empty, which whenPictureEnds answers at once with no fingerprints.
    if (!ask || m_run.source.isEmpty())
        return;
    const qint64 bound = decodeBound();
    auto ends = std::make_shared<PictureEndsRead>();
    m_ends = ends;
    // With the decode as its origin the output half gets no request; takeDecodedEnds fills it when
    // the decode answers.
    ends->outputFromDecode = outputFromDecode;
    if (!outputFromDecode)
        ends->outputRequest =
            m_decoders.fingerprint(m_plan.file, FingerprintAsk{}, bound, [this, ends](const DecodeOutcome& outcome) {
                takePictureEnds(ends, false, outcome);
            });
    ends->sourceRequest = m_decoders.fingerprint(m_run.source, *ask, bound, [this, ends](const DecodeOutcome& outcome) {
        takePictureEnds(ends, true, outcome);
    });
}

void JobOutputCheck::takePictureEnds(const std::shared_ptr<PictureEndsRead>& ends, bool ofSource,
                                     const DecodeOutcome& outcome)
{
    (ofSource ? ends->source : ends->output) = outcome;
    (ofSource ? ends->sourceRequest : ends->outputRequest) = 0;
    // The two answers may come in either order, before or after the check waits. Whichever of the
    // three is last sets things going: an answer here, or the wait in whenPictureEnds.
    if (!ends->output || !ends->source || !ends->waiting)
        return;
    const FingerprintHandler waiting = std::move(ends->waiting);
    // Only if it is still the current read; a newer one must stay in place.
    if (m_ends == ends)
        m_ends.reset();
    if (!m_host.jobRunning())
        return;
    m_host.guarded([&] {
        if (m_host.stopRequested())
            waiting(DecodeEnd::Stopped, std::nullopt, std::nullopt);
        else
            waiting(DecodeEnd::Ran, ends->output->fingerprints, ends->source->fingerprints);
    });
}

void JobOutputCheck::takeDecodedEnds(const std::optional<DecodedFile>& decoded, const QString& failure)
{
    const std::shared_ptr<PictureEndsRead> ends = m_ends;
    // Does nothing where the read was dropped, has its own request for the output, or holds that
    // half already.
    if (!ends || !ends->outputFromDecode || ends->output)
        return;
    DecodeOutcome outcome;
    outcome.failure = failure;
    // A decode that failed still stores an outcome, without fingerprints, so the check does not
    // wait for a half that will not come.
    if (decoded)
        outcome.fingerprints = decoded->ends;
    takePictureEnds(ends, false, outcome);
}

void JobOutputCheck::whenPictureEnds(FingerprintHandler done)
{
    const std::shared_ptr<PictureEndsRead> ends = m_ends;
    if (!ends) {
        done(DecodeEnd::Ran, std::nullopt, std::nullopt);
        return;
    }
    if (!ends->output || !ends->source) {
        ends->waiting = std::move(done);
        return;
    }
    // Let go before the call, as `done` runs on to finish, which would otherwise find the read
    // still held. The local pointer keeps the record alive meanwhile.
    m_ends.reset();
    done(DecodeEnd::Ran, ends->output->fingerprints, ends->source->fingerprints);
}

void JobOutputCheck::leavePictureEnds(bool stopped)
{
    const std::shared_ptr<PictureEndsRead> ends = std::move(m_ends);
    m_ends.reset();
    if (!ends)
        return;
    for (const quint64 request : {ends->outputRequest, ends->sourceRequest}) {
        if (request != 0)
            m_decoders.cancel(request);
    }
    // Without a stop the waiting step is dropped silently: the caller is going on by another way
    // or is being destroyed.
    if (!stopped || !ends->waiting)
        return;
    // Queued, so the step does not run inside the call that stopped the job; Qt drops it if this
    // object is gone by then.
    QMetaObject::invokeMethod(
        this,
        [this, waiting = std::move(ends->waiting)] {
            if (m_host.jobRunning())
                m_host.guarded([&] { waiting(DecodeEnd::Stopped, std::nullopt, std::nullopt); });
        },
        Qt::QueuedConnection);
}

void JobOutputCheck::leaveDecode(bool stopped)
{
    if (m_decodeRequest == 0)
        return;
    m_decoders.cancel(m_decodeRequest);
    m_decodeRequest = 0;
    // Taken out of the member before the queued call, so a decode begun in between can set its own
    // handler.
    DecodeHandler handler = std::move(m_decodeDone);
    m_decodeDone = nullptr;
    if (!stopped || !handler)
        return;
    QMetaObject::invokeMethod(
        this,
        [this, handler = std::move(handler)] {
            if (m_host.jobRunning())
                m_host.guarded([&] { handler(DecodeEnd::Stopped, std::nullopt, QString()); });
        },
        Qt::QueuedConnection);
}

// ---- The verdict -----------------------------------------------------------------

void JobOutputCheck::judge(const OutputReadings& readings)
{
    if (!m_host.jobRunning())
        return;
    // Held to m_expectation, the copy check() took for this run.
    const OutputVerdict verdict = judgeJobOutput(m_expectation, m_plan, readings);
    // A line the plan does not describe says nothing of its lengths that
    // the check could hold it to.
    if (!m_plan.spanTold)
        m_host.log(editedLineNote());
    // What the check read is held to as the job ends.
    m_checked.clear();
    for (const OutputReadings::Output& output : readings.outputs) {
        if (output.identity)
            m_checked.emplace_back(output.file, *output.identity);
    }
    for (const OutputReadings::Output& output : readings.outputs) {
        if (output.decoded && !output.undecodable)
            m_host.log(decodedNote(output.file, *output.decoded));
    }
    for (const QString& note : pictureEndsNotes(m_plan, readings.outputEnds, readings.sourceNear))
        m_host.log(note);
    for (const QString& note : verdict.notes)
        m_host.log(note + QLatin1Char('.'));
    // Every output is listed as kept, not just the one at fault. With no damage m_end stays
    // without a failure, which means that the output held.
    if (verdict.damaged()) {
        QStringList outputs;
        for (const OutputReadings::Output& output : readings.outputs)
            outputs << output.file;
        failJudged(verdict.reason(), outputs);
    }
    finish();
}

void JobOutputCheck::failDecoderStopped(const QString& file, const QString& failure, const QStringList& outputs)
{
    // Both texts go into one arg call, which fills the places in a single pass: a file named
    // "a%2.mp4" keeps its name and does not take in the failure text. The log gets the full path,
    // the job's reason just the file name.
    m_host.log(
        QStringLiteral("The check's decoder stopped on \"%1\": %2.").arg(QDir::toNativeSeparators(file), failure));
    failJudged(QStringLiteral("The check's decoder stopped on %1: %2").arg(QFileInfo(file).fileName(), failure),
               outputs);
}

void JobOutputCheck::failJudged(const QString& reason, const QStringList& outputs)
{
    m_host.log({});
    m_host.log(reason);
    for (const QString& output : outputs)
        m_host.log(QStringLiteral("The output is kept: %1").arg(QDir::toNativeSeparators(output)));
    // Only records the end; the caller must still call finish, as after failUnread.
    m_end.failure = reason;
    m_end.judged = true;
}

void JobOutputCheck::failUnread(const QStringList& refusals, const QString& heading)
{
    // Another file in an output's place (a named pipe, a file put there
    // since ffmpeg closed it) is not read, nor judged: the job cannot tell
    // what its run wrote.
    const QString reason = (heading.isEmpty() ? QStringLiteral("The output could not be checked: ") : heading)
        + refusals.join(QStringLiteral("; "));
    m_host.log({});
    m_host.log(reason);
    m_end.failure = reason;
    // Set in place of `judged`, so the job can tell a file that is not its own from a bad output
    // of its own.
    m_end.notItsOwn = true;
}

std::optional<QString> JobOutputCheck::replacedSince(const OutputReadings& read, const FileIdentities& now) const
{
    // Stops at the first output that differs, so the reason names one file even if several
    // changed.
    for (const OutputReadings::Output& output : read.outputs) {
        if (!output.identity)
            continue;
        if (const std::optional<QString> change = platform::identityChange(*output.identity, now.value(output.file)))
            return QStringLiteral("\"%1\" is not the file ffmpeg wrote: %2")
                .arg(QFileInfo(output.file).fileName(), *change);
    }
    return std::nullopt;
}

// Returns true with the failure already recorded; the caller then only has to finish and return.
bool JobOutputCheck::failOnReplaced(const OutputReadings& read, const FileIdentities& now)
{
    const std::optional<QString> replaced = replacedSince(read, now);
    if (replaced)
        failUnread({*replaced});
    return replaced.has_value();
}

QStringList JobOutputCheck::checkedFiles(const QStringList& takenAside) const
{
    QStringList files;
    for (const auto& [file, identity] : m_checked) {
        // Names are compared as ffmpeg reported them, so `takenAside` must spell them the same
        // way.
        if (!takenAside.contains(file))
            files << file;
    }
    return files;
}

std::optional<QString> JobOutputCheck::changedSinceCheck(const FileIdentities& now, const QStringList& takenAside) const
{
    // Builds readings with just name and identity, so that the comparison made during the check
    // serves here too. With nothing checked, or all of it taken aside, the answer is nullopt.
    OutputReadings checked;
    for (const auto& [file, identity] : m_checked) {
        if (takenAside.contains(file))
            continue;
        OutputReadings::Output output;
        output.file = file;
        output.identity = identity;
        checked.outputs.push_back(output);
    }
    return replacedSince(checked, now);
}

// ---- A merge ---------------------------------------------------------------------

void JobOutputCheck::checkMerge(CheckedRun run, std::vector<MergePart> parts, Done done)
{
    m_run = std::move(run);
    m_end = {};
    MergedFile merged;
    // The comma keeps the match to output 0: "Output #0, mp4" fits, "Output #10, mp4" does not.
    static const QRegularExpression first(QStringLiteral("^Output #0,"));
    for (const QString& head : m_run.outputHeads) {
        if (first.match(head).hasMatch())
            merged.file = reportedOutputFile(head);
    }
    if (merged.file.isEmpty()) {
        // Called within this call and without a failure; m_done is not set yet, so finish could
        // not do it.
        done(m_end);
        return;
    }
    const EncodeReport& report = m_run.report;
    merged.reported = report.outputStreams(0);
    // The two lists run parallel to `reported`: entry i of each belongs to stream i of output 0.
    for (size_t i = 0; i < merged.reported.size(); ++i) {
        merged.written.push_back(report.writtenCounts(0, int(i)));
        merged.encodedSound.push_back(report.encodedSoundSeconds(0, int(i)));
    }
    merged.videoRate = report.outputVideoRate(0);
    m_host.showChecking();
    m_done = std::move(done);
    using Readings = std::pair<std::vector<MergePart>, MergedFile>;
    auto* watcher = new QFutureWatcher<Readings>(this);
    connect(watcher, &QFutureWatcher<Readings>::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_host.guarded([&] {
            if (!m_host.jobRunning())
                return;
            Readings read = watcher->result();
            // No file for the check (the read found none under its name).
            if (m_host.stopRequested() || read.second.file.isEmpty()) {
                // A stop, or no regular file under the name, ends the check without a failure.
                finish();
                return;
            }
            if (!read.second.refusal.isEmpty()) {
                failUnread({read.second.refusal});
                finish();
                return;
            }
            // The merged file's sound is decoded, its picture's packets
            // counted: a merge sends no source to the trash.
            const QString file = read.second.file;
            decodeOutput(file, false, false,
                         [this, read = std::move(read)](DecodeEnd end, std::optional<DecodedFile> decoded,
                                                        const QString& failure) mutable {
                             if (end == DecodeEnd::Stopped) {
                                 finish();
                                 return;
                             }
                             if (end == DecodeEnd::DecoderStopped) {
                                 failDecoderStopped(read.second.file, failure, {read.second.file});
                                 finish();
                                 return;
                             }
                             if (decoded && read.second.identity) {
                                 if (const std::optional<QString> other =
                                         decodedAnotherFile(read.second.file, *read.second.identity, *decoded)) {
                                     failUnread({*other});
                                     finish();
                                     return;
                                 }
                             }
                             // Unlike a stopped decoder, a decode that falls short is no failure
                             // by itself: it is logged, and judgeMerge weighs what was found.
                             if (decoded && decoded->decodedToItsEnd())
                                 m_host.log(decodedNote(read.second.file, *decoded));
                             else
                                 m_host.log(QStringLiteral("The merged file \"%1\" could not be decoded to its end "
                                                           "to check it; what its file states is checked.")
                                                .arg(QDir::toNativeSeparators(read.second.file)));
                             read.second.decoded = std::move(decoded);
                             judgeMerge(read.first, read.second);
                         });
        });
    });
    // The files are looked at and read beside the window.
    watcher->setFuture(QtConcurrent::run([parts = std::move(parts), merged]() mutable {
        if (!QFileInfo(merged.file).isFile()) {
            // The empty name tells the main thread that there was nothing to read.
            merged.file.clear();
            return Readings{std::move(parts), std::move(merged)};
        }
        // Taken before the read and passed to it, and compared again with what the decoder opened,
        // so reading and decoding are held to one and the same file.
        merged.identity = platform::identityOf(merged.file);
        // The parts are read without an identity to hold them to, and only their streams are kept.
        for (MergePart& part : parts)
            part.streams = readFileForCheck(part.file, std::nullopt).streams;
        CheckedRead read = readFileForCheck(merged.file, merged.identity);
        merged.streams = std::move(read.streams);
        merged.refusal = read.refusal;
        return Readings{std::move(parts), std::move(merged)};
    }));
}

void JobOutputCheck::judgeMerge(const std::vector<MergePart>& parts, const MergedFile& merged)
{
    if (!m_host.jobRunning())
        return;
    // An empty list of shortfalls means that the merge holds, and m_end stays without a failure.
    if (const QStringList facts = mergeShortfalls(parts, merged); !facts.isEmpty())
        failJudged(mergeShortfallReason(facts), {merged.file});
    finish();
}

} // namespace kestrova::engine
