#include "cmdline/encode_starter.h"

#include "batch/batch_list.h"
#include "batch/file_helpers.h"
#include "batch/output_reservations.h"
#include "batch/program_end.h"
#include "batch/state_reset.h"
#include "cmdline/command_line_builder.h"
#include "cmdline/common/key_frame_lookup.h"
#include "cmdline/common/merge_inputs.h"
#include "cmdline/common/output_naming.h"
#include "cmdline/subtitle_extraction.h"
#include "cmdline/subtitle_options.h"
#include "engine/batch_scheduler.h"
#include "engine/held_folder_notice.h"
#include "engine/work_files.h"
#include "platform/checked_save.h"
#include "platform/path_look.h"
#include "platform/user_folders.h"
#include "prefs/preferences.h"
#include "presets/builtin_presets.h"
#include "records/advanced_record.h"
#include "records/batch_item.h"
#include "records/general_record.h"
#include "records/line_plan.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <utility>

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
    cmdlineHost().showStartNotice(item, notice);
    engine::logFolderHeld(*item, notice);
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
    cmdlineHost().showStartNotice(item, QString());
    engine::logFolderAnswers(*item, notice);
}

// What a tool's start builds with and ends in: its build request, the
// step that writes what its line reads, the step that queues its job (none:
// the tool queues its own once it is told the lines are ready) and the way
// to its settings.
struct ToolStart {
    BuildRequest build;
    LineInputFileMaker prepare;
    std::function<bool(const BatchItemPtr& item)> queue;
    SettingsLend lend;
};

// A start under way, as the scheduler numbered it, and what its click and
// its looks gave it so far.
struct UnderWay {
    quint64 number = 0;
    bool altKey = false;
    bool sourceThere = true;
    std::shared_ptr<const std::function<void(StartOutcome)>> answered;
    std::shared_ptr<const ToolStart> tool; // null for a batch encode
    // A tool's output files as its lines named them (the item names its
    // own between the steps).
    std::shared_ptr<QStringList> toolOutputs = std::make_shared<QStringList>();
    // The private work folder, made by the first look for a line that
    // writes there (a multi-pass encode's statistics).
    std::optional<QString> workFolder;
    // What a subtitle burn reads, made beside the window before the build.
    std::optional<BurnFiles> burnFiles;
    // The palette beside a DVD source, looked for by the first look.
    std::optional<DvdPalette> dvdPalette;
};

void tellAnswer(const UnderWay& start, StartOutcome outcome)
{
    if (start.answered && *start.answered)
        (*start.answered)(outcome);
}

// Runs a step of the start on the item with the settings it builds with
// (a tool's lent to it for the step, or for the job when `forJob` and the
// step holds); Cancelled when the tool has no settings for the item now.
StartOutcome withStartSettings(const UnderWay& start, bool forJob, const std::function<StartOutcome()>& step)
{
    if (!start.tool || !start.tool->lend)
        return step();
    std::optional<StartOutcome> outcome;
    start.tool->lend(
        [&outcome, &step] {
            outcome = step();
            return *outcome == StartOutcome::Queued;
        },
        forJob);
    return outcome.value_or(StartOutcome::Cancelled);
}

bool stillStarting(const BatchItemPtr& item, const UnderWay& start)
{
    return item && batchScheduler().startIsCurrent(item, start.number) && BatchItems.contains(item)
        && !programIsEnding();
}

// A start that ended without a job: what it held for its build is given
// back (unless the item has started again meanwhile), and its place in the
// batch is free.
void endStartWithoutJob(const BatchItemPtr& item, const UnderWay& start, StartOutcome outcome = StartOutcome::Cancelled)
{
    tellAnswer(start, outcome);
    if (!item)
        return;
    BatchScheduler& scheduler = batchScheduler();
    scheduler.endStart(item);
    // The row is back as it was: it is painted so, and the counts follow
    // at once.
    cmdlineHost().repaintRow(item);
    cmdlineHost().updateFileCountLabel();
    if (!scheduler.isStarting(item) && !scheduler.isQueued(item) && !item->IsConverting
        && item->status != StatusEncoding) {
        dropHeldOutputPick(*item);
        releaseOutputReservations(*item);
        for (const QString& path : std::exchange(*start.toolOutputs, {}))
            releaseOutputReservationBeside(path);
    }
    cmdlineHost().startEndedShowPage();
}

// A start's next step: `work` on `paths` beside the window, then `step`
// with what it made on a later turn, where the start is still under way;
// where it is not, `dropped` gets what was made (to give back what it
// reserved). A folder that has not answered within the look's bound is
// told on the row meanwhile.
template <class T>
void startStepBeside(const BatchItemPtr& item, const UnderWay& start, const QStringList& paths, std::function<T()> work,
                     std::function<void(const BatchItemPtr&, const UnderWay&, T)> step,
                     std::function<void(T)> dropped = {}, std::chrono::milliseconds bound = platform::kPathLookBound)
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
        },
        bound);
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

// What a start touches on disk before its job runs: the source (with the
// palette beside a DVD source), the file the output is named after and the
// folder it goes to.
QStringList startPaths(const BatchItem& item, const std::optional<OutputNameRequest>& request)
{
    QStringList paths;
    if (item.sourcePath) {
        paths.append(item.sourcePath->path());
        if (const QString palette = dvdPaletteCandidate(item.sourcePath->path()); !palette.isEmpty())
            paths.append(palette);
    }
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

// A multi-pass line names its statistics files in the private work folder,
// which the start makes beside the window before the line is built.
bool startWantsWorkFolder(const BatchItem& item)
{
    const auto general = item.general();
    return general && general->EncodeOption_XPassEncoding > 0;
}

// What the start finds on disk beside the window: whether the source is
// there and what file it is, the palette beside it, the output's name,
// picked and reserved for the build, and the work folder where the line
// wants one.
struct StartFiles {
    bool sourceThere = true;
    QString source;
    std::optional<SourceIdentity> sourceIdentity;
    DvdPalette dvdPalette;
    std::optional<OutputNameRequest> request;
    OutputNamePick pick;
    std::optional<QString> workFolder;
};

StartFiles lookAtStartFiles(const QString& source, const std::optional<OutputNameRequest>& request,
                            bool wantsWorkFolder)
{
    StartFiles files;
    files.source = source;
    files.sourceIdentity = lookAtSource(source);
    // A regular file is there; anything else is looked at once more.
    files.sourceThere = files.sourceIdentity || (!source.isEmpty() && QFileInfo::exists(source));
    files.dvdPalette = lookUpDvdPalette(source);
    files.request = request;
    if (request)
        files.pick = pickOutputName(*request, true);
    if (wantsWorkFolder)
        files.workFolder = engine::privateWorkFolder();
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
StartOutcome applyRefusals(const BatchItemPtr& item, const Refusals& refusals);

// The batch start's steps, each after the look before it has answered.
void buildEncodeStart(const BatchItemPtr& item, const UnderWay& start);
void buildStartLines(const BatchItemPtr& item, const UnderWay& start);
void buildStartLinesWithFiles(const BatchItemPtr& item, const UnderWay& start);

void lookUpKeyFrameThenBuild(const BatchItemPtr& item, const UnderWay& start);

// A preview's line names its clip beside the item's output: that name is
// picked and reserved beside the window too, once the output's is, and
// held for the build.
void pickPreviewClipThenBuild(const BatchItemPtr& item, const UnderWay& start, const OutputNameRequest& outputRequest,
                              const OutputNamePick& outputPick)
{
    std::optional<OutputNameRequest> request;
    withStartSettings(start, false, [&] {
        try {
            request = previewClipNameRequest(*item, outputRequest, outputPick);
        } catch (const std::exception&) {
            // No clip to name: the build tells why.
        }
        return StartOutcome::Queued;
    });
    if (!request) {
        buildStartLines(item, start);
        return;
    }
    startStepBeside<OutputNamePick>(
        item, start, platform::withTheirFolders({request->candidate}),
        [request = *request] { return pickOutputName(request, true); },
        [request = *request](const BatchItemPtr& item, const UnderWay& start, const OutputNamePick& pick) {
            holdNextOutputPick(*item, request, pick);
            buildStartLines(item, start);
        },
        releaseLatePick);
}

void startWithFiles(const BatchItemPtr& item, UnderWay start, const StartFiles& files)
{
    if (files.request)
        holdOutputPickForNextBuild(*item, *files.request, files.pick);
    start.sourceThere = files.sourceThere;
    // The key frame lookup's finds are read for the source as found now.
    noteSourceAsLooked(files.source, files.sourceIdentity);
    start.dvdPalette = files.dvdPalette;
    start.workFolder = files.workFolder;
    // A tool's start asks for none of the batch's own steps.
    if (start.tool) {
        if (start.tool->build.mode == QLatin1String(ModePreview) && files.request && files.pick.error.isEmpty()) {
            pickPreviewClipThenBuild(item, start, *files.request, files.pick);
            return;
        }
        buildStartLines(item, start);
        return;
    }
    // What an Audio Merge joins is planned from a look at it: each outside
    // file probed, the source's stream ends read.
    if (const QStringList paths = mergeInputPaths(*item); !paths.isEmpty()) {
        startStepBeside<MergeInputsLook>(
            item, start, paths, mergeInputsLook(*item),
            [](const BatchItemPtr& item, const UnderWay& start, const MergeInputsLook& look) {
                keepMergeInputs(look);
                lookUpKeyFrameThenBuild(item, start);
            });
        return;
    }
    lookUpKeyFrameThenBuild(item, start);
}

void lookUpKeyFrameThenBuild(const BatchItemPtr& item, const UnderWay& start)
{
    // A trim of a transport or program stream is decoded from the key frame
    // before its span: the start waits for the source's packets to be read
    // for it (once; a file that changes meanwhile takes the lead on a guess).
    // A lookup the row began for its note (or another start) is waited
    // for, and the span looked at again once it is answered: the trim may
    // have changed since it began.
    if (keyFrameLookupWanted(*item)) {
        const std::weak_ptr<BatchItem> held = item;
        const auto answered = [held, start] {
            const BatchItemPtr item = held.lock();
            if (stillStarting(item, start))
                lookUpKeyFrameThenBuild(item, start);
            else
                endStartWithoutJob(item, start);
        };
        if (waitForKeyFrameLookup(item, answered) || lookUpKeyFrame(item, answered))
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
        buildStartLines(item, start);
        return;
    }
    startStepBeside<OutputNamePick>(
        item, start, startPaths(*item, request), [request] { return pickOutputName(*request, true); },
        [request](const BatchItemPtr& item, const UnderWay& start, const OutputNamePick& pick) {
            holdOutputPickForNextBuild(*item, *request, pick);
            buildStartLines(item, start);
        },
        releaseLatePick);
}

// The start's looks have all answered: its job is queued (a tool's with
// its settings lent to it for the job), or the lines are ready for the
// tool's own job, which writes files of its own.
void queueCheckedJob(const BatchItemPtr& item, const UnderWay& start)
{
    const ToolStart* tool = start.tool.get();
    const bool queues = !tool || tool->queue;
    const StartOutcome outcome = withStartSettings(start, tool && tool->queue, [&item, tool] {
        if (!tool) {
            queueJob(Job{item, item->plan, jobs::Encode{}});
        } else if (!tool->queue || !tool->queue(item)) {
            // The tool's own job writes files of its own: the line's output
            // name is given back (so is a job's that was not queued).
            releaseOutputReservations(*item);
            if (tool->queue)
                return StartOutcome::Refused;
        }
        return StartOutcome::Queued;
    });
    if (outcome != StartOutcome::Queued) {
        endStartWithoutJob(item, start, outcome);
        return;
    }
    // Lines made ready for a tool that queues its own job on the answer:
    // the place the start held is free for it.
    if (!queues)
        batchScheduler().endStart(item);
    tellAnswer(start, StartOutcome::Queued);
}

// The last look of a start has answered: the refusals it found are told;
// the file the tool's line reads is written beside the window, and the
// job queued once it is.
void queueStartedJob(const BatchItemPtr& item, const UnderWay& start, const Refusals& refusals)
{
    const ToolStart* tool = start.tool.get();
    std::optional<LineInputFile> input;
    const StartOutcome checked = withStartSettings(start, false, [&item, &refusals, tool, &input] {
        const StartOutcome outcome = applyRefusals(item, refusals);
        if (outcome != StartOutcome::Queued || !tool || !tool->prepare)
            return outcome;
        QString error;
        input = tool->prepare(&error);
        return input ? StartOutcome::Queued : refuseStart(item, error);
    });
    if (checked != StartOutcome::Queued) {
        endStartWithoutJob(item, start, checked);
        return;
    }
    if (!input) {
        queueCheckedJob(item, start);
        return;
    }
    const LineInputFile file = *std::move(input);
    startStepBeside<std::optional<QString>>(
        item, start, platform::withTheirFolders({file.path}),
        [file] {
            QDir().mkpath(QFileInfo(file.path).absolutePath());
            return platform::saveFile(file.path, file.bytes);
        },
        [file](const BatchItemPtr& item, const UnderWay& start, const std::optional<QString>& failure) {
            if (!failure) {
                queueCheckedJob(item, start);
                return;
            }
            endStartWithoutJob(item, start,
                               refuseStart(item,
                                           QStringLiteral("The %1 \"%2\" could not be written (%3).")
                                               .arg(file.name, QDir::toNativeSeparators(file.path), *failure)));
        });
}

void buildStartLinesWithFiles(const BatchItemPtr& item, const UnderWay& start)
{
    std::function<Refusals()> look;
    QStringList paths;
    const StartOutcome built = withStartSettings(start, false, [&item, &start, &look, &paths] {
        BuildRequest build;
        if (start.tool) {
            build = start.tool->build;
        } else if (const auto advanced = item->advanced(); advanced && advanced->EncodeOption_CreateDash) {
            build = BuildRequest(cmdlineHost().dashRepresentations());
        }
        build.workFolder = start.workFolder;
        build.burnFiles = start.burnFiles;
        build.dvdPalette = start.dvdPalette;
        const StartOutcome outcome = buildItemLines(StartRequest(item, start.altKey), build);
        // The streams taken out that the build did not take for the item.
        if (start.burnFiles)
            removeBurnFilesBeside(*start.burnFiles, engine::itemWorkFiles(*item));
        // What the last look reads of the item, taken with the settings the
        // lines were built with.
        look = refusalLook(*item);
        paths = refusalPaths(*item);
        if (start.tool)
            *start.toolOutputs = reservedOutputPaths(*item);
        return outcome;
    });
    if (built != StartOutcome::Queued) {
        endStartWithoutJob(item, start, built);
        return;
    }
    startStepBeside<Refusals>(item, start, paths, look, queueStartedJob);
}

// A line that burns subtitles in reads files the start makes beside the
// window first: the fontconfig file, and each embedded text stream taken
// out of its source (a run of ffmpeg through the whole source, which the
// look's bound does not hold to: only its files' making is).
void buildStartLines(const BatchItemPtr& item, const UnderWay& start)
{
    std::optional<BurnFilesRequest> request;
    withStartSettings(start, false, [&item, &request] {
        request = burnFilesRequestOf(*item);
        return StartOutcome::Queued;
    });
    if (!request) {
        buildStartLinesWithFiles(item, start);
        return;
    }
    const auto dropped = [](const BurnFiles& files) { removeBurnFilesBeside(files); };
    startStepBeside<BurnFiles>(
        item, start, burnFilesPaths(*request), [request] { return makeBurnFiles(*request); },
        [request, dropped](const BatchItemPtr& item, UnderWay start, BurnFiles made) {
            if (made.streams.empty()) {
                start.burnFiles = std::move(made);
                buildStartLinesWithFiles(item, start);
                return;
            }
            QStringList paths;
            for (const ExtractedSubtitleStream& stream : made.streams)
                paths << stream.path;
            const auto runs =
                std::chrono::milliseconds(qint64(SubtitleExtractionTimeoutMs) * qint64(made.streams.size()));
            startStepBeside<BurnFiles>(
                item, start, paths, [request, made = std::move(made)] { return extractBurnStreams(*request, made); },
                [](const BatchItemPtr& item, UnderWay start, BurnFiles files) {
                    start.burnFiles = std::move(files);
                    buildStartLinesWithFiles(item, start);
                },
                dropped, platform::kPathLookBound + runs);
        },
        dropped);
}

} // namespace

namespace {

// A start's first look: the source and the output's name, picked and
// reserved, beside the window, one start at a time in the output's folder.
void beginStartLooks(const BatchItemPtr& item, const UnderWay& start)
{
    std::optional<OutputNameRequest> nameRequest;
    const QString source = item->sourcePath ? item->sourcePath->path() : QString();
    withStartSettings(start, false, [&item, &nameRequest] {
        nameRequest = outputNameRequestOf(*item);
        return StartOutcome::Queued;
    });
    const QString folder = nameRequest ? QFileInfo(nameRequest->candidate).absolutePath() : QString();
    const bool wantsWorkFolder = startWantsWorkFolder(*item);
    QStringList paths = startPaths(*item, nameRequest);
    if (wantsWorkFolder)
        paths += platform::withTheirFolders({platform::userDataFolder()});
    lookInTurn(folder, [item, start, paths, source, nameRequest, folder, wantsWorkFolder] {
        startStepBeside<StartFiles>(
            item, start, paths,
            [source, nameRequest, wantsWorkFolder] { return lookAtStartFiles(source, nameRequest, wantsWorkFolder); },
            [folder](const BatchItemPtr& item, const UnderWay& start, const StartFiles& files) {
                nextLookInTurn(folder);
                startWithFiles(item, start, files);
            },
            [folder](const StartFiles& files) {
                nextLookInTurn(folder);
                releaseLatePick(files.pick);
            });
    });
}

// The start numbered by the scheduler, its item holding its place in the
// batch meanwhile; false when nothing starts (the program is ending, or a
// start of the item is under way already).
bool beginStartOf(const StartRequest& request, std::shared_ptr<const ToolStart> tool,
                  std::function<void(StartOutcome)> answered)
{
    const BatchItemPtr& item = request.item;
    // Nothing starts, and nothing is asked, once the program is ending.
    if (!item || programIsEnding())
        return false;
    BatchScheduler& scheduler = batchScheduler();
    if (scheduler.isStarting(item))
        return false;
    UnderWay start;
    start.number = scheduler.beginStart(item);
    // The item counts as queued from the click on.
    cmdlineHost().updateFileCountLabel();
    start.altKey = request.altKey;
    start.answered = std::make_shared<const std::function<void(StartOutcome)>>(std::move(answered));
    start.tool = std::move(tool);
    // The item is busy from the click on: the pane says so at once, not
    // once the start's looks have answered.
    cmdlineHost().showBusyPage();
    beginStartLooks(item, start);
    return true;
}

} // namespace

bool StartItemEncoding(const StartRequest& request, std::function<void(bool queued)> answered)
{
    if (request.item && !programIsEnding() && batchScheduler().isStarting(request.item))
        return true;
    // The start picks its output's name and looks at its source beside the
    // window: a folder on a share whose server went away would hold the
    // window in its first look at the disk. The item holds its place in the
    // batch meanwhile, and the start goes on from the answer.
    return beginStartOf(request, nullptr, [answered = std::move(answered)](StartOutcome outcome) {
        if (answered)
            answered(outcome == StartOutcome::Queued);
    });
}

bool startItemInMode(const StartRequest& request, const BuildRequest& build, JobKind kind,
                     std::function<void(StartOutcome)> answered, SettingsLend lend, LineInputFileMaker prepare)
{
    if (prefs().PrefSCloseSettingsWindowWhenConverting)
        cmdlineHost().closeSettingsWindows();
    return queueItemInMode(request, build, std::move(kind), std::move(answered), std::move(lend), std::move(prepare));
}

bool queueItemInMode(const StartRequest& request, const BuildRequest& build, JobKind kind,
                     std::function<void(StartOutcome)> answered, SettingsLend lend, LineInputFileMaker prepare)
{
    const auto queue = [kind = std::move(kind)](const BatchItemPtr& item) {
        queueJob(Job{item, item->plan, kind});
        return true;
    };
    return prepareItemLines(request, build, std::move(answered), std::move(lend), std::move(prepare), queue);
}

bool prepareItemLines(const StartRequest& request, const BuildRequest& build,
                      std::function<void(StartOutcome)> answered, SettingsLend lend, LineInputFileMaker prepare,
                      std::function<bool(const BatchItemPtr& item)> queue)
{
    return beginStartOf(
        request,
        std::make_shared<const ToolStart>(ToolStart{build, std::move(prepare), std::move(queue), std::move(lend)}),
        std::move(answered));
}

namespace {

StartOutcome refuseStart(const BatchItemPtr& item, const QString& detail)
{
    // A name picked for this start and not yet taken by its build (one
    // refused before it names the output) is given back with the rest.
    dropHeldOutputPick(*item);
    releaseOutputReservations(*item);
    const QString message = engine::startRefusedText();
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
StartOutcome applyRefusals(const BatchItemPtr& item, const Refusals& refusals)
{
    CmdlineHost& host = cmdlineHost();
    if (const std::optional<QString>& refused = refusals.first) {
        releaseOutputReservations(*item);
        item->failure.set(*refused);
        item->EncodeTerminalOutput = engine::startRefusedText() + QLatin1Char('\n') + *refused + QLatin1Char('\n');
        if (item->fromWatchFolder)
            host.refuseWatchedStart(item, engine::startRefusedText(), *refused);
        host.repaintRow(item);
        host.updateFileCountLabel();
        return StartOutcome::Refused;
    }
    const std::optional<QString>& earlier = refusals.second;
    if (const ReservationCleanUp others = takeCleanUpOfOtherPrograms(); others.any())
        host.showMessage(otherProgramsCleanUpMessage(others), QString());
    if (earlier)
        return refuseStart(item, *earlier);
    return StartOutcome::Queued;
}

} // namespace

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
