#include "cmdline/encode_starter.h"

#include "batch/batch_list.h"
#include "batch/file_helpers.h"
#include "batch/output_reservations.h"
#include "batch/program_end.h"
#include "batch/state_reset.h"
#include "cmdline/command_line_builder.h"
#include "cmdline/common/key_frame_lookup.h"
#include "cmdline/common/output_naming.h"
#include "engine/batch_scheduler.h"
#include "platform/path_look.h"
#include "prefs/preferences.h"
#include "presets/builtin_presets.h"
#include "records/advanced_record.h"
#include "records/batch_item.h"
#include "records/line_plan.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace kestrova {

void AskOutputFileName(BatchItemPtr item)
{
    try {
        if (!item)
            return;
        // The name the start picked beside the window; the window's thread
        // looks at no folder for it.
        const File proposal = item->outputFile ? item->outputFile : heldOrPlannedOutputFile(*item);
        QString folder;
        if (item->outputFile && item->outputFile->parent())
            folder = item->outputFile->parent()->path();
        if (folder.isEmpty())
            folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        const std::optional<QString> chosen =
            cmdlineHost().askSaveFileName(folder, proposal ? proposal->nameWithoutExtension() : QString());
        if (chosen && !chosen->isEmpty() && BatchItems.contains(item))
            item->outputFile = makeFile(*chosen);
    } catch (const std::exception&) {
        // The start goes on with the item's current output file.
    }
}

std::optional<Job> encodeJobFor(const StartRequest& request, bool sourceThere)
{
    CmdlineHost& host = cmdlineHost();
    const Preferences& p = prefs();
    const BatchItemPtr& item = request.item;
    // Nothing starts, and nothing is asked, once the program is ending.
    if (programIsEnding())
        return std::nullopt;

    // The trash took this item's source after it was converted: its row says
    // so, and it is not started again until the file is back in its place
    // (as the start's look beside the window found it).
    if (item->sourceInTrash) {
        if (!item->sourcePath || !sourceThere) {
            dropHeldOutputPick(*item);
            return std::nullopt;
        }
        item->sourceInTrash = false;
    }
    if (p.PrefSCloseSettingsWindowWhenConverting)
        host.closeSettingsWindows();
    // Nobody is there to answer for what a watch folder sent.
    if (p.PrefAskForFileName && !item->fromWatchFolder)
        AskOutputFileName(item);

    // Dialogs may have let other events run: the item may have left the batch.
    if (!BatchItems.contains(item))
        return std::nullopt;
    const auto advanced = item->advanced();
    const BuildRequest build =
        advanced && advanced->EncodeOption_CreateDash ? BuildRequest(host.dashRepresentations()) : BuildRequest();
    if (prepareItemLines(request, build) != StartOutcome::Queued)
        return std::nullopt;
    return Job{item, item->plan, jobs::Encode{}};
}

namespace {

// The items whose start waits for their folders to answer, and the notice
// their rows show meanwhile.
struct WaitingStart {
    std::weak_ptr<BatchItem> item;
    QString notice;
};
std::vector<WaitingStart>& waitingStarts()
{
    static std::vector<WaitingStart> waiting;
    return waiting;
}
const ModuleStateReset resetWaitingStarts([] { waitingStarts().clear(); });

std::vector<WaitingStart>::iterator waitingStartOf(const BatchItemPtr& item)
{
    std::vector<WaitingStart>& waiting = waitingStarts();
    return std::find_if(waiting.begin(), waiting.end(),
                        [&item](const WaitingStart& w) { return w.item.lock() == item; });
}

// What a start touches on disk before its job runs: the source, the file
// the output is named after and the folder it goes to.
QStringList startPaths(const BatchItem& item, const std::optional<OutputNameRequest>& request)
{
    QStringList paths;
    if (item.sourcePath)
        paths.append(item.sourcePath->path());
    if (item.outputFile)
        paths.append(item.outputFile->path());
    if (request && !request->candidate.isEmpty())
        paths.append(request->candidate);
    return platform::withTheirFolders(paths);
}

// What the start finds on disk beside the window: whether the source is
// there, and the output's name, picked and reserved for the build.
struct StartFiles {
    bool sourceThere = true;
    std::optional<OutputNameRequest> request;
    OutputNamePick pick;
};

StartFiles lookAtStartFiles(const QString& source, const std::optional<OutputNameRequest>& request)
{
    StartFiles files;
    files.sourceThere = !source.isEmpty() && QFileInfo::exists(source);
    files.request = request;
    if (request)
        files.pick = pickOutputName(*request, true);
    return files;
}

bool startEncoding(const StartRequest& request, bool keyFrameLookedUp, const StartFiles* files);

// The start picks its output's name and looks at its source beside the
// window: a folder on a share whose server went away would hold the window
// in its first look at the disk. What it finds is the start's at once where
// the folders answer in a moment; otherwise the row says which folder does
// not, and the start goes on from the answer (where the item is still in
// the batch and idle). True when the start waits so.
bool startWaitsForItsFiles(const StartRequest& request, bool keyFrameLookedUp)
{
    const BatchItemPtr& item = request.item;
    if (waitingStartOf(item) != waitingStarts().end())
        return true;
    std::optional<OutputNameRequest> nameRequest;
    try {
        nameRequest = outputNameRequest(*item);
    } catch (const std::exception&) {
        // No output to name: the build tells why.
    }
    const QString source = item->sourcePath ? item->sourcePath->path() : QString();
    const std::weak_ptr<BatchItem> held = item;
    const bool altKey = request.altKey;
    QString heldOn;
    const std::optional<StartFiles> found = platform::valueWithin<StartFiles>(
        startPaths(*item, nameRequest), [source, nameRequest] { return lookAtStartFiles(source, nameRequest); },
        &heldOn, platform::kPathLookBound, QCoreApplication::instance(),
        [held, altKey, keyFrameLookedUp](StartFiles files) {
            const BatchItemPtr waiting = held.lock();
            const auto found = waitingStartOf(waiting);
            const bool stillWaits = waiting && found != waitingStarts().end();
            if (stillWaits) {
                const QString notice = found->notice;
                waitingStarts().erase(found);
                if (waiting->failure.reason() == notice)
                    waiting->failure.clear();
                cmdlineHost().repaintRow(waiting);
                cmdlineHost().updateFileCountLabel();
            }
            if (stillWaits && BatchItems.contains(waiting) && waiting->status == StatusIdle && !waiting->IsConverting
                && !programIsEnding()) {
                startEncoding(StartRequest(waiting, altKey), keyFrameLookedUp, &files);
                return;
            }
            // Nobody builds with the name now.
            if (files.pick.reserved)
                releaseOutputReservationBeside(files.pick.path);
        });
    if (found)
        return startEncoding(request, keyFrameLookedUp, &*found);
    const QString notice = platform::notAnsweringText(heldOn);
    waitingStarts().push_back(WaitingStart{item, notice});
    item->failure.set(notice);
    cmdlineHost().repaintRow(item);
    cmdlineHost().updateFileCountLabel();
    return true;
}

bool startEncoding(const StartRequest& request, bool keyFrameLookedUp, const StartFiles* files)
{
    if (!files) {
        if (!request.item || programIsEnding())
            return false;
        return startWaitsForItsFiles(request, keyFrameLookedUp);
    }
    if (files->request)
        holdOutputPickForNextBuild(*request.item, *files->request, files->pick);
    // A trim of a transport or program stream is decoded from the key frame
    // before its span: the start waits for the source's packets to be read
    // for it (once; a file that changes meanwhile takes the lead on a guess).
    if (!keyFrameLookedUp && !programIsEnding() && keyFrameLookupWanted(*request.item)) {
        const std::weak_ptr<BatchItem> held = request.item;
        const bool altKey = request.altKey;
        const bool sourceThere = files->sourceThere;
        return lookUpKeyFrame(request.item, [held, altKey, sourceThere] {
            const BatchItemPtr item = held.lock();
            // Left the batch, started or stopped meanwhile: nothing starts.
            if (item && BatchItems.contains(item) && item->status == StatusIdle && !item->IsConverting) {
                StartFiles looked;
                looked.sourceThere = sourceThere;
                startEncoding(StartRequest(item, altKey), true, &looked);
            } else if (item) {
                dropHeldOutputPick(*item);
            }
        });
    }
    std::optional<Job> job = encodeJobFor(request, files->sourceThere);
    if (!job)
        return false;
    queueJob(std::move(*job));
    return true;
}

} // namespace

bool StartItemEncoding(const StartRequest& request)
{
    return startEncoding(request, false, nullptr);
}

StartOutcome startItemInMode(const StartRequest& request, const BuildRequest& build, JobKind kind,
                             const std::function<bool(QString* error)>& prepare)
{
    if (prefs().PrefSCloseSettingsWindowWhenConverting)
        cmdlineHost().closeSettingsWindows();
    return queueItemInMode(request, build, std::move(kind), prepare);
}

namespace {

// The item's output name for its build, picked and reserved beside the
// window unless a pick is held for it already; why not where the folder
// does not answer in a moment (a late pick's reservation then goes).
std::optional<QString> pickOutputBeside(const BatchItem& item)
{
    std::optional<OutputNameRequest> request;
    try {
        request = outputNameRequest(item);
    } catch (const std::exception&) {
        return std::nullopt; // the build tells why
    }
    if (!request || holdsOutputPickFor(item, *request))
        return std::nullopt;
    QString heldOn;
    const std::optional<OutputNamePick> pick = platform::valueWithin<OutputNamePick>(
        startPaths(item, request), [request] { return pickOutputName(*request, true); }, &heldOn,
        platform::kPathLookBound, QCoreApplication::instance(),
        [](const OutputNamePick& late) {
            if (late.reserved)
                releaseOutputReservationBeside(late.path);
        });
    if (!pick)
        return platform::notAnsweringText(heldOn);
    holdOutputPickForNextBuild(item, *request, *pick);
    return std::nullopt;
}

} // namespace

StartOutcome prepareItemLines(const StartRequest& request, const BuildRequest& build,
                              const std::function<bool(QString* error)>& prepare)
{
    CmdlineHost& host = cmdlineHost();
    const BatchItemPtr& item = request.item;
    // The program is ending: no line is built and nothing reserved for a
    // job that would never start.
    if (programIsEnding())
        return StartOutcome::Cancelled;
    const auto refuse = [&](const QString& detail) {
        // A name picked for this start and not yet taken by its build (one
        // refused before it names the output) is given back with the rest.
        dropHeldOutputPick(*item);
        releaseOutputReservations(*item);
        const QString message = QStringLiteral("The encoding could not be started.");
        if (item->fromWatchFolder) {
            // Its row shows the failure; the folder goes on with its next file.
            item->failure.set(QStringLiteral("Not started"));
            host.refuseWatchedStart(item, message, detail);
        } else {
            host.showMessage(message, detail);
        }
        return StartOutcome::Refused;
    };
    // Not sent to ffmpeg: the encoder is not there.
    if (const std::optional<QString> missing = missingEncoderRefusal(*item))
        return refuse(*missing);
    // The output's name is picked beside the window (a tool's start picks it
    // here; a batch start has picked it as it began): a folder that does not
    // answer in a moment refuses the start, saying so.
    if (const std::optional<QString> unanswered = pickOutputBeside(*item))
        return refuse(*unanswered);
    try {
        BuildFFmpegCommandLine(item, build);
    } catch (const CommandLineBuildError& error) {
        return refuse(error.message());
    } catch (const std::exception& error) {
        return refuse(QString::fromUtf8(error.what()));
    }

    // An item a watch folder sent starts with nobody to answer the editor.
    if (editCommandLineFor(*item) || (request.altKey && !item->fromWatchFolder)) {
        const bool cancelled = host.editCommandLine(item);
        if (cancelled || !BatchItems.contains(item)) {
            releaseOutputReservations(*item);
            return StartOutcome::Cancelled;
        }
    }
    // No source that is no longer a file goes to ffmpeg, and nothing is
    // written over that could not be given back (asked again as the job
    // begins).
    // A source that is no longer a file is told on its row: the batch goes
    // on with its next item, nobody has to answer for it.
    // Both are looked at beside the window; where the folders do not answer
    // in a moment the start goes on, and the job's begin, which waits for
    // them, asks again.
    const QString source = item->sourcePath ? item->sourcePath->path() : QString();
    const QString output = item->outputFile ? item->outputFile->path() : QString();
    const LinePlan plan = item->plan;
    using Refusals = std::pair<std::optional<QString>, std::optional<QString>>;
    const Refusals refusals =
        platform::valueWithin<Refusals>(platform::withTheirFolders({source, output}), [source, output, plan] {
            return Refusals{engine::sourceRefusalOf(source), earlierFileRefusalOf(source, plan, output)};
        }).value_or(Refusals{});
    if (const std::optional<QString>& refused = refusals.first) {
        releaseOutputReservations(*item);
        item->failure.set(*refused);
        item->EncodeTerminalOutput =
            QStringLiteral("The encoding could not be started.\n") + *refused + QLatin1Char('\n');
        if (item->fromWatchFolder)
            host.refuseWatchedStart(item, QStringLiteral("The encoding could not be started."), *refused);
        host.repaintRow(item);
        host.updateFileCountLabel();
        return StartOutcome::Refused;
    }
    const std::optional<QString>& earlier = refusals.second;
    if (const ReservationCleanUp others = takeCleanUpOfOtherPrograms(); others.any())
        host.showMessage(otherProgramsCleanUpMessage(others), QString());
    if (earlier)
        return refuse(*earlier);
    QString error;
    if (prepare && !prepare(&error))
        return refuse(error);
    return StartOutcome::Queued;
}

StartOutcome queueItemInMode(const StartRequest& request, const BuildRequest& build, JobKind kind,
                             const std::function<bool(QString* error)>& prepare)
{
    // The editor may have let rows move: the item is kept by its handle.
    const StartOutcome prepared = prepareItemLines(request, build, prepare);
    if (prepared != StartOutcome::Queued)
        return prepared;
    queueJob(Job{request.item, request.item->plan, std::move(kind)});
    return StartOutcome::Queued;
}

void queueJob(Job job)
{
    CmdlineHost& host = cmdlineHost();
    const BatchItemPtr item = job.item;
    // The scheduler keeps what a tool's job takes of the row before it goes.
    batchScheduler().queue(std::move(job));
    // A new run: nothing of the previous one is shown any longer, and the
    // item counts as converted only once this run has succeeded.
    item->IsConverted = false;
    item->failure.clear();
    item->Encoding_Progress = 0;
    item->EncodedFileSize.clear();
    item->Encoding_FPS.clear();
    item->EncodeElapsedTime.clear();
    item->EncodeRemainingTime.clear();
    item->StatusText.clear();
    item->qValue = 0;
    item->EncodeTerminalOutput.clear();
    host.updateFileCountLabel();
    host.repaintRow(item);
    host.showBusyPage();
}

} // namespace kestrova
