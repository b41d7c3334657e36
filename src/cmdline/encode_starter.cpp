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
#include <deque>
#include <map>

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

namespace {

// The notices of the starts whose folders have not answered within the
// look's bound, each the stage of its queued row until the answer comes.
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

void tellStartHeld(const BatchItemPtr& item, const QString& heldOn)
{
    const QString notice = platform::notAnsweringText(heldOn);
    waitingStarts().push_back(WaitingStart{item, notice});
    item->StatusText = notice;
    cmdlineHost().repaintRow(item);
    cmdlineHost().updateFileCountLabel();
}

void clearStartNotice(const BatchItemPtr& item)
{
    std::vector<WaitingStart>& waiting = waitingStarts();
    const auto found =
        std::find_if(waiting.begin(), waiting.end(), [&item](const WaitingStart& w) { return w.item.lock() == item; });
    if (found == waiting.end())
        return;
    const QString notice = found->notice;
    waiting.erase(found);
    if (item->StatusText == notice)
        item->StatusText.clear();
    cmdlineHost().repaintRow(item);
    cmdlineHost().updateFileCountLabel();
}

// A start under way, as the scheduler numbered it, and what its click and
// its looks gave it so far.
struct UnderWay {
    quint64 number = 0;
    bool altKey = false;
    bool sourceThere = true;
    std::shared_ptr<const std::function<void(bool queued)>> answered;
};

void tellAnswer(const UnderWay& start, bool queued)
{
    if (start.answered && *start.answered)
        (*start.answered)(queued);
}

bool stillStarting(const BatchItemPtr& item, const UnderWay& start)
{
    return item && batchScheduler().startIsCurrent(item, start.number) && BatchItems.contains(item)
        && !programIsEnding();
}

// A start that ended without a job: what it held for its build is given
// back (unless the item has started again meanwhile), and its place in the
// batch is free.
void endStartWithoutJob(const BatchItemPtr& item, const UnderWay& start)
{
    tellAnswer(start, false);
    if (!item)
        return;
    BatchScheduler& scheduler = batchScheduler();
    scheduler.endStart(item);
    if (!scheduler.isStarting(item) && !scheduler.isQueued(item) && !item->IsConverting
        && item->status != StatusEncoding) {
        dropHeldOutputPick(*item);
        releaseOutputReservations(*item);
    }
}

// A start's next step: `work` on `paths` beside the window, then `step`
// with what it made on a later turn, where the start is still under way;
// where it is not, `dropped` gets what was made (to give back what it
// reserved). A folder that has not answered within the look's bound is
// told on the row meanwhile.
template <class T>
void startStepBeside(const BatchItemPtr& item, const UnderWay& start, const QStringList& paths, std::function<T()> work,
                     std::function<void(const BatchItemPtr&, const UnderWay&, T)> step,
                     std::function<void(T)> dropped = {})
{
    const std::weak_ptr<BatchItem> held = item;
    platform::valueBeside<T>(
        QCoreApplication::instance(), paths, std::move(work),
        [held, start, step = std::move(step), dropped = std::move(dropped)](T made) {
            const BatchItemPtr item = held.lock();
            if (item)
                clearStartNotice(item);
            if (stillStarting(item, start)) {
                step(item, start, std::move(made));
                return;
            }
            if (dropped)
                dropped(std::move(made));
            endStartWithoutJob(item, start);
        },
        [held, start](const QString& heldOn) {
            if (const BatchItemPtr item = held.lock(); item && batchScheduler().startIsCurrent(item, start.number))
                tellStartHeld(item, heldOn);
        });
}

// The starts' first looks, by the folder their outputs are named in: one
// at a time in each folder, in the order the starts came, so that starts
// of one name take their numbers in the batch's order; starts naming their
// outputs in other folders go on meanwhile. A folder's entry stands while
// a look of it runs, with the launches that wait for it.
std::map<QString, std::deque<std::function<void()>>>& looksInTurn()
{
    static std::map<QString, std::deque<std::function<void()>>> folders;
    return folders;
}
const ModuleStateReset resetLooksInTurn([] { looksInTurn().clear(); });

void lookInTurn(const QString& folder, std::function<void()> launch)
{
    if (folder.isEmpty()) {
        launch();
        return;
    }
    auto& folders = looksInTurn();
    if (const auto running = folders.find(folder); running != folders.end()) {
        running->second.push_back(std::move(launch));
        return;
    }
    folders[folder];
    launch();
}

void nextLookInTurn(const QString& folder)
{
    auto& folders = looksInTurn();
    const auto running = folders.find(folder);
    if (running == folders.end())
        return;
    if (running->second.empty()) {
        folders.erase(running);
        return;
    }
    std::function<void()> launch = std::move(running->second.front());
    running->second.pop_front();
    launch();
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

std::optional<OutputNameRequest> outputNameRequestOf(const BatchItem& item)
{
    try {
        return outputNameRequest(item);
    } catch (const std::exception&) {
        return std::nullopt; // no output to name: the build tells why
    }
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

void releaseLatePick(const OutputNamePick& pick)
{
    // Nobody builds with the name now.
    if (pick.reserved)
        releaseOutputReservationBeside(pick.path);
}

// What a start's last look finds, after the build: why the source cannot
// be read, why the earlier file under the output's name cannot be kept.
using Refusals = std::pair<std::optional<QString>, std::optional<QString>>;

QStringList refusalPaths(const BatchItem& item)
{
    return platform::withTheirFolders(
        {item.sourcePath ? item.sourcePath->path() : QString(), item.outputFile ? item.outputFile->path() : QString()});
}

std::function<Refusals()> refusalLook(const BatchItem& item)
{
    const QString source = item.sourcePath ? item.sourcePath->path() : QString();
    const QString output = item.outputFile ? item.outputFile->path() : QString();
    const LinePlan plan = item.plan;
    return [source, output, plan] {
        return Refusals{engine::sourceRefusalOf(source), earlierFileRefusalOf(source, plan, output)};
    };
}

StartOutcome buildItemLines(const StartRequest& request, const BuildRequest& build);
StartOutcome refuseStart(const BatchItemPtr& item, const QString& detail);
StartOutcome applyRefusals(const BatchItemPtr& item, const Refusals& refusals,
                           const std::function<bool(QString* error)>& prepare);

// The batch start's steps, each after the look before it has answered.
void buildEncodeStart(const BatchItemPtr& item, const UnderWay& start);
void buildEncodeLines(const BatchItemPtr& item, const UnderWay& start);

void startWithFiles(const BatchItemPtr& item, UnderWay start, const StartFiles& files)
{
    if (files.request)
        holdOutputPickForNextBuild(*item, *files.request, files.pick);
    start.sourceThere = files.sourceThere;
    // A trim of a transport or program stream is decoded from the key frame
    // before its span: the start waits for the source's packets to be read
    // for it (once; a file that changes meanwhile takes the lead on a guess).
    if (keyFrameLookupWanted(*item)) {
        const std::weak_ptr<BatchItem> held = item;
        const bool looking = lookUpKeyFrame(item, [held, start] {
            const BatchItemPtr item = held.lock();
            if (stillStarting(item, start))
                buildEncodeStart(item, start);
            else
                endStartWithoutJob(item, start);
        });
        if (!looking)
            endStartWithoutJob(item, start);
        return;
    }
    buildEncodeStart(item, start);
}

void buildEncodeStart(const BatchItemPtr& item, const UnderWay& start)
{
    CmdlineHost& host = cmdlineHost();
    const Preferences& p = prefs();
    // The trash took this item's source after it was converted: its row says
    // so, and it is not started again until the file is back in its place
    // (as the start's look beside the window found it).
    if (item->sourceInTrash) {
        if (!item->sourcePath || !start.sourceThere) {
            endStartWithoutJob(item, start);
            return;
        }
        item->sourceInTrash = false;
    }
    if (p.PrefSCloseSettingsWindowWhenConverting)
        host.closeSettingsWindows();
    // Nobody is there to answer for what a watch folder sent.
    if (p.PrefAskForFileName && !item->fromWatchFolder)
        AskOutputFileName(item);
    // Dialogs may have let other events run: the item may have left the
    // batch, or its start been stopped.
    if (!stillStarting(item, start)) {
        endStartWithoutJob(item, start);
        return;
    }
    // A name the user chose, or settings changed under a dialog, ask for a
    // pick of their own, made beside the window too.
    const std::optional<OutputNameRequest> request = outputNameRequestOf(*item);
    if (!request || holdsOutputPickFor(*item, *request)) {
        buildEncodeLines(item, start);
        return;
    }
    startStepBeside<OutputNamePick>(
        item, start, startPaths(*item, request), [request] { return pickOutputName(*request, true); },
        [request](const BatchItemPtr& item, const UnderWay& start, const OutputNamePick& pick) {
            holdOutputPickForNextBuild(*item, *request, pick);
            buildEncodeLines(item, start);
        },
        releaseLatePick);
}

void buildEncodeLines(const BatchItemPtr& item, const UnderWay& start)
{
    const auto advanced = item->advanced();
    const BuildRequest build = advanced && advanced->EncodeOption_CreateDash
        ? BuildRequest(cmdlineHost().dashRepresentations())
        : BuildRequest();
    if (buildItemLines(StartRequest(item, start.altKey), build) != StartOutcome::Queued) {
        endStartWithoutJob(item, start);
        return;
    }
    startStepBeside<Refusals>(item, start, refusalPaths(*item), refusalLook(*item),
                              [](const BatchItemPtr& item, const UnderWay& start, const Refusals& refusals) {
                                  if (applyRefusals(item, refusals, {}) != StartOutcome::Queued) {
                                      endStartWithoutJob(item, start);
                                      return;
                                  }
                                  queueJob(Job{item, item->plan, jobs::Encode{}});
                                  tellAnswer(start, true);
                              });
}

} // namespace

bool StartItemEncoding(const StartRequest& request, std::function<void(bool queued)> answered)
{
    const BatchItemPtr& item = request.item;
    // Nothing starts, and nothing is asked, once the program is ending.
    if (!item || programIsEnding())
        return false;
    BatchScheduler& scheduler = batchScheduler();
    if (scheduler.isStarting(item))
        return true;
    // The start picks its output's name and looks at its source beside the
    // window: a folder on a share whose server went away would hold the
    // window in its first look at the disk. The item holds its place in the
    // batch meanwhile, and the start goes on from the answer.
    const std::optional<OutputNameRequest> nameRequest = outputNameRequestOf(*item);
    const QString source = item->sourcePath ? item->sourcePath->path() : QString();
    UnderWay start;
    start.number = scheduler.beginStart(item);
    start.altKey = request.altKey;
    start.answered = std::make_shared<const std::function<void(bool)>>(std::move(answered));
    const QString folder = nameRequest ? QFileInfo(nameRequest->candidate).absolutePath() : QString();
    const QStringList paths = startPaths(*item, nameRequest);
    lookInTurn(folder, [item, start, paths, source, nameRequest, folder] {
        startStepBeside<StartFiles>(
            item, start, paths, [source, nameRequest] { return lookAtStartFiles(source, nameRequest); },
            [folder](const BatchItemPtr& item, const UnderWay& start, const StartFiles& files) {
                nextLookInTurn(folder);
                startWithFiles(item, start, files);
            },
            [folder](const StartFiles& files) {
                nextLookInTurn(folder);
                releaseLatePick(files.pick);
            });
    });
    return true;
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

namespace {

StartOutcome refuseStart(const BatchItemPtr& item, const QString& detail)
{
    // A name picked for this start and not yet taken by its build (one
    // refused before it names the output) is given back with the rest.
    dropHeldOutputPick(*item);
    releaseOutputReservations(*item);
    const QString message = QStringLiteral("The encoding could not be started.");
    if (item->fromWatchFolder) {
        // Its row shows the failure; the folder goes on with its next file.
        item->failure.set(QStringLiteral("Not started"));
        cmdlineHost().refuseWatchedStart(item, message, detail);
    } else {
        cmdlineHost().showMessage(message, detail);
    }
    return StartOutcome::Refused;
}

// Builds the item's lines and shows the command-line editor when asked:
// Queued when they are ready for the look at the source and the earlier
// file.
StartOutcome buildItemLines(const StartRequest& request, const BuildRequest& build)
{
    CmdlineHost& host = cmdlineHost();
    const BatchItemPtr& item = request.item;
    // The program is ending: no line is built and nothing reserved for a
    // job that would never start.
    if (programIsEnding())
        return StartOutcome::Cancelled;
    // Not sent to ffmpeg: the encoder is not there.
    if (const std::optional<QString> missing = missingEncoderRefusal(*item))
        return refuseStart(item, *missing);
    // The output's name is picked beside the window (a tool's start picks it
    // here; a batch start has picked it as it began): a folder that does not
    // answer in a moment refuses the start, saying so.
    if (const std::optional<QString> unanswered = pickOutputBeside(*item))
        return refuseStart(item, *unanswered);
    try {
        BuildFFmpegCommandLine(item, build);
    } catch (const CommandLineBuildError& error) {
        return refuseStart(item, error.message());
    } catch (const std::exception& error) {
        return refuseStart(item, QString::fromUtf8(error.what()));
    }

    // An item a watch folder sent starts with nobody to answer the editor.
    if (editCommandLineFor(*item) || (request.altKey && !item->fromWatchFolder)) {
        const bool cancelled = host.editCommandLine(item);
        if (cancelled || !BatchItems.contains(item)) {
            releaseOutputReservations(*item);
            return StartOutcome::Cancelled;
        }
    }
    return StartOutcome::Queued;
}

// No source that is no longer a file goes to ffmpeg, and nothing is
// written over that could not be given back (asked again as the job
// begins). A source that is no longer a file is told on its row: the batch
// goes on with its next item, nobody has to answer for it.
StartOutcome applyRefusals(const BatchItemPtr& item, const Refusals& refusals,
                           const std::function<bool(QString* error)>& prepare)
{
    CmdlineHost& host = cmdlineHost();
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
        return refuseStart(item, *earlier);
    QString error;
    if (prepare && !prepare(&error))
        return refuseStart(item, error);
    return StartOutcome::Queued;
}

} // namespace

StartOutcome prepareItemLines(const StartRequest& request, const BuildRequest& build,
                              const std::function<bool(QString* error)>& prepare)
{
    const StartOutcome built = buildItemLines(request, build);
    if (built != StartOutcome::Queued)
        return built;
    // The source and the earlier file are looked at beside the window;
    // where the folders do not answer in a moment the start goes on, and the
    // job's begin, which waits for them, asks again.
    const Refusals refusals =
        platform::valueWithin<Refusals>(refusalPaths(*request.item), refusalLook(*request.item)).value_or(Refusals{});
    return applyRefusals(request.item, refusals, prepare);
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
