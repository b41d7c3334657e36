#include "media/import_driver.h"

#include "batch/batch_list.h"
#include "batch/flag_scope.h"
#include "batch/program_end.h"
#include "batch/remembered_settings.h"
#include "batch/state_reset.h"
#include "batch/time_helpers.h"
#include "ffmpeg/executables.h"
#include "ffmpeg/ffmpeg_check.h"
#include "media/frame_rate_scan.h"
#include "media/import_host.h"
#include "media/mediainfo.h"
#include "media/new_item.h"
#include "media/packet_readers.h"
#include "media/probe_facts.h"
#include "media/probe_run.h"
#include "media/source_facts_read.h"
#include "media/thumbnail.h"
#include "platform/checked_read.h"
#include "platform/checked_save.h"
#include "platform/path_look.h"
#include "platform/user_folders.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/preferences.h"
#include "prefs/window_places.h"
#include "records/batch_item.h"
#include "records/video_record.h"
#include "rules/container_rules.h"

#include "ffmpeg/ffmpeg_args.h"
#include "platform/process_runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace kestrova {

namespace {

// Whether a row of the batch has `file` for its source.
bool isInTheBatch(const File& file)
{
    const QString path = QFileInfo(file->path()).absoluteFilePath();
    return std::any_of(BatchItems.begin(), BatchItems.end(), [&path](const BatchItemPtr& item) {
        return item && item->sourcePath && QFileInfo(item->sourcePath->path()).absoluteFilePath() == path;
    });
}

int g_parallelismOverride = 0;
int g_probeTimeoutOverride = 0;

int probeTimeoutMs()
{
    return g_probeTimeoutOverride > 0 ? g_probeTimeoutOverride : ffmpeg::ProbeTimeoutMs;
}

// The probe's run that also grabs the frame: the probe's time and the grab's.
int probeAndGrabTimeoutMs()
{
    return g_probeTimeoutOverride > 0 ? g_probeTimeoutOverride : ffmpeg::ProbeTimeoutMs + ffmpeg::ThumbnailTimeoutMs;
}

// A probe's bound: the processor time it spends, so that a probe waiting
// its turn on a busy machine is never taken for one on a drive that does
// not answer; one that spends no processor time at all for as long
// (stopped, or held by its drive) is ended then.
platform::RunLimit probeLimit(int ms)
{
    return platform::RunLimit::processorTime(ms, ms);
}

// Files whose runs go on side by side: about one per processor (each file
// has up to two runs at once, most of them short).
int parallelism()
{
    if (g_parallelismOverride > 0)
        return g_parallelismOverride;
    return std::clamp(QThread::idealThreadCount(), 2, 8);
}

// What the runs of one media file find out before its item is made.
struct Gathered {
    ProbeOutcome probe;
    ProbeFacts facts;
    CompactPicture thumbnail;
    QStringList mediaInfoLines;
};

// What the files gathered so far tell of the next one. The files of one
// import are mostly alike (the episodes of a series, the clips of a
// camera): the next one is taken to have video when the last one had, with
// its frame at the same place.
struct GatherGuess {
    // The frame's position to grab in the probe's own run; none: the probe
    // runs alone and the grab, when there is video, after it.
    std::optional<qint64> framePosition = 0;
    // The MediaInfo report starts with the probe instead of after it.
    bool mediaInfoAhead = true;
};

// The frame files of one import, in a work folder of its own made once,
// named by a count: no file is made or removed on the main thread for a
// source (ffmpeg writes each frame file, a worker thread reads and removes
// it). What is left goes with the folder at the import's end.
class FrameFiles {
public:
    explicit FrameFiles(const QString& workFolder) : folder_(workFolder + QStringLiteral("/thumbnails-XXXXXX")) {}

    // A name no grab of this import has used; empty when the folder could
    // not be made (the import then goes on without frames).
    QString next()
    {
        if (!folder_.isValid())
            return {};
        return folder_.filePath(QStringLiteral("frame-%1.bmp").arg(++count_));
    }

private:
    QTemporaryDir folder_;
    qint64 count_ = 0;
};

// What the import needs of a file's place, looked at beside the window
// before anything else is done with it (a folder of the user's may not
// answer): whether it is something other than a regular file, its length,
// and the subtitle file of its name beside it. A preset file is read and
// copied to the per-user folder there too.
struct ImportFileLook {
    std::optional<QString> notRegularKind;
    qint64 size = 0;
    File subtitle;
    // Why a preset file could not be taken; empty once it was.
    std::optional<QString> presetRefusal;
};

std::vector<ImportFileLook> lookAtImportFiles(const std::vector<File>& files)
{
    std::vector<ImportFileLook> looks(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        const File& file = files[i];
        if (!file || isSkippedSideFile(file->name()))
            continue;
        if (isPresetFile(file->name())) {
            // In the files' order: of two presets of one name, the later one
            // is kept, as the import met them.
            QString reason;
            looks[i].presetRefusal = takePresetFile(file, &reason) ? QString() : reason;
            continue;
        }
        looks[i].notRegularKind = platform::notARegularFileKind(file->path());
        if (looks[i].notRegularKind)
            continue;
        looks[i].size = QFileInfo(file->path()).size();
        looks[i].subtitle = findAssociatedSubtitleFile(file);
    }
    return looks;
}

struct GatherInput {
    QString executable;
    QStringList probeArguments;
    QString path;
    qint64 size = 0; // as the look found it
    FrameFiles* frameFiles = nullptr;
    PacketReaders* packets = nullptr;
    QString mediaInfoTool;
    GatherGuess guess;
};

bool isMediaFile(const File& file, const ImportFileLook& look)
{
    return file && !isSkippedSideFile(file->name()) && !isPresetFile(file->name()) && !look.notRegularKind;
}

// The runs of one media file: the probe, then the frame grab and the
// MediaInfo report side by side. Where the guess allows it, the probe's run
// also grabs the frame at the guessed place (ProbeAndThumbnailArguments),
// and the report starts with it; the picture is taken when the probe's
// duration puts the frame there, and grabbed on its own as before when it
// does not. Each step goes on from the end of its run; nothing waits.
// Destroying the gathering kills its running processes.
class FileGathering {
public:
    // Called once every run has ended, with what the file tells of the next
    // one (nothing for a file that is refused).
    using Ready = std::function<void(const std::optional<GatherGuess>& next)>;

    FileGathering(GatherInput in, Ready ready) : in_(std::move(in)), onReady_(std::move(ready))
    {
        startPacketRead();
        if (in_.guess.framePosition)
            framePath_ = in_.frameFiles->next();
        if (!framePath_.isEmpty()) {
            const qint64 seek = *in_.guess.framePosition;
            grabRun_ = std::make_unique<platform::AsyncRun>(
                ffmpeg::pathArgument(in_.executable),
                probeAndThumbnailArguments(in_.probeArguments, seek, in_.path, framePath_),
                probeLimit(probeAndGrabTimeoutMs()),
                [this, seek](const platform::RunResult& run) { grabbedWithProbe(run, seek); });
        } else {
            startProbe();
        }
        if (in_.guess.mediaInfoAhead)
            startMediaInfo();
    }

    ~FileGathering()
    {
        if (packetRead_)
            in_.packets->cancel(*packetRead_);
    }
    FileGathering(const FileGathering&) = delete;
    FileGathering& operator=(const FileGathering&) = delete;

    bool isReady() const { return ready_; }
    Gathered take() { return std::move(gathered_); }

private:
    void startProbe()
    {
        probe_ = std::make_unique<platform::AsyncRun>(
            ffmpeg::pathArgument(in_.executable), in_.probeArguments, probeLimit(probeTimeoutMs()),
            [this](const platform::RunResult& run) { probed(probeOfRun(run), std::nullopt); });
    }

    void startMediaInfo()
    {
        if (mediaInfo_ || in_.mediaInfoTool.isEmpty())
            return;
        mediaInfoOpen_ = true;
        mediaInfo_ = std::make_unique<platform::AsyncRun>(
            in_.mediaInfoTool, mediaInfoArguments(in_.path), ffmpeg::MediaInfoTimeoutMs,
            [this](const platform::RunResult& run) {
                if (mediaInfoWanted_)
                    gathered_.mediaInfoLines = readMediaInfoRun(run).value_or(QStringList());
                mediaInfoOpen_ = false;
                finishWhenDone();
            },
            mediaInfoEnvironment());
    }

    void grabbedWithProbe(const platform::RunResult& run, qint64 seek)
    {
        std::optional<ProbeOutcome> probe = readProbeOfGrabRun(run.output, in_.path);
        if (!probe && !run.timedOut) {
            // No report: the file could not be opened, or the run failed
            // before it. The probe alone says which, as it always has.
            framePath_.clear();
            return startProbe();
        }
        probed(probe ? std::move(*probe) : probeOfRun(run), seek);
    }

    // A probe that did not end in its time gives no facts: a file that
    // hangs (a stale network mount, a file that blocks its reader) is given
    // up, and the import goes on with the next one.
    ProbeOutcome probeOfRun(const platform::RunResult& run) const
    {
        if (run.timedOut) {
            ProbeOutcome outcome;
            outcome.timedOut = true;
            return outcome;
        }
        return readProbeOutput(run.output, in_.path);
    }

    void probed(ProbeOutcome probe, std::optional<qint64> grabbedAt)
    {
        gathered_.probe = std::move(probe);
        probeDone_ = true;
        if (!gathered_.probe.wrongFileName && !gathered_.probe.timedOut)
            gathered_.facts = ReadProbeFacts(gathered_.probe.text, in_.size);
        const bool video = gathered_.facts.accepted() && gathered_.facts.videoFound;
        if (gathered_.facts.accepted())
            next_ = GatherGuess{std::nullopt, video};
        if (gathered_.facts.audioFound && mayChangeSoundRate(gathered_.probe.text))
            startSoundRateScan();
        if (gathered_.facts.accepted() && !video)
            listPacketsWhereAsked();
        // A source without a video stream has no frame to show, and needs no
        // report: the report gives the colour facts of the video.
        if (!video) {
            framePath_.clear();
            ignoreMediaInfo();
            return finishWhenDone();
        }
        listPacketsWhereAsked();
        const qint64 seek = thumbnailSeekPosition(timeTextWholeSeconds(gathered_.facts.duration));
        next_->framePosition = seek;
        if (grabbedAt == seek) {
            takePicture();
        } else {
            // A new work file: the guessed frame must not stand in for one
            // the grab does not find.
            framePath_ = in_.frameFiles->next();
            if (!framePath_.isEmpty()) {
                frameOpen_ = true;
                frame_ = std::make_unique<platform::AsyncRun>(
                    ffmpeg::pathArgument(in_.executable), thumbnailArguments(seek, in_.path, framePath_),
                    ffmpeg::ThumbnailTimeoutMs, [this](const platform::RunResult&) { takePicture(); });
            }
        }
        startMediaInfo();
        finishWhenDone();
    }

    // The times of the source's packets, read by the import's readers
    // from the file's start, beside the probe.
    void startPacketRead()
    {
        if (!in_.packets)
            return;
        packetsOpen_ = true;
        packetRead_ = in_.packets->read(in_.path, ffmpeg::MediaInfoTimeoutMs, [this](const QString& answer) {
            packetRead_.reset();
            packetAnswer_ = answer;
            packetsOpen_ = false;
            listPacketsWhereAsked();
            finishWhenDone();
        });
    }

    // ffmpeg's own listing of the packets, once the probe and the decoder
    // have answered, where the decoder's reading leaves the times to it (a
    // clock that jumps, which ffmpeg closes as it plays the file), or gave
    // none and the probe leaves the picture's rate untold.
    void listPacketsWhereAsked()
    {
        if (packetsOpen_ || !probeDone_ || listingAsked_ || !gathered_.facts.accepted())
            return;
        bool jumps = false;
        SourceFacts read;
        const bool answered = !packetAnswer_.isEmpty() && takePacketTimes(read, packetAnswer_, &jumps);
        const bool untold =
            gathered_.facts.videoFound && mayVaryFrameRate(gathered_.probe.text, gathered_.facts.videoLine);
        if (answered ? !jumps : !untold)
            return;
        listingAsked_ = true;
        rateOpen_ = true;
        rate_ = std::make_unique<platform::AsyncRun>(
            ffmpeg::pathArgument(in_.executable), packetListingArguments(ffmpeg::pathArgument(in_.path)),
            ffmpeg::MediaInfoTimeoutMs, [this](const platform::RunResult& run) {
                if (!run.timedOut)
                    packetListing_ = run.output;
                rateOpen_ = false;
                finishWhenDone();
            });
    }

    // The rates a bare sound stream's frames decode at, for one that changes
    // its rate midway; a scan that does not end in its time gives none.
    void startSoundRateScan()
    {
        soundOpen_ = true;
        sound_ = std::make_unique<platform::AsyncRun>(
            ffmpeg::pathArgument(in_.executable), soundRateScanArguments(ffmpeg::pathArgument(in_.path)),
            ffmpeg::MediaInfoTimeoutMs, [this](const platform::RunResult& run) {
                if (!run.timedOut) {
                    gathered_.facts.soundRates = decodedSoundRates(run.output);
                    if (!gathered_.facts.soundRates.empty())
                        gathered_.facts.soundPlays =
                            decodedSoundSeconds(run.output, gathered_.facts.soundRates.front());
                }
                soundOpen_ = false;
                finishWhenDone();
            });
    }

    // The source's facts, of its listing and its packets, once every run
    // has ended; the picture's rates and times beside them.
    void takeSourceFacts()
    {
        ProbeFacts& f = gathered_.facts;
        if (!f.accepted())
            return;
        // The Duration line beside the streams' tells where the file's
        // clock starts.
        QStringList lines{f.durationLine};
        for (const QString* list :
             {&f.videoLine, &f.audioStreamList, &f.subtitleStreamList, &f.dataStreamList, &f.otherStreamList})
            lines += list->split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        f.source = sourceFactsOfListing(lines);
        bool jumps = false;
        const bool answered = !packetAnswer_.isEmpty() && takePacketTimes(f.source, packetAnswer_, &jumps);
        const bool read = !packetListing_.isEmpty() ? takePacketListing(f.source, packetListing_) : answered && !jumps;
        if (!read) {
            f.source.packetsRead = false;
            return;
        }
        const SourceStream* picture = f.source.picture();
        if (!picture || picture->pictureTimes.empty())
            return;
        // The highest and average rates only where the header leaves them
        // untold; its own rate stands elsewhere.
        if (mayVaryFrameRate(gathered_.probe.text, f.videoLine)) {
            f.highestFrameRate = highestFrameRate(picture->pictureTimes, picture->pictureTick).value_or(0);
            f.averageFrameRate = averageFrameRate(picture->pictureTimes, picture->pictureTick).value_or(0);
        }
        f.timesStepBack = !packetListing_.isEmpty() ? timesStepBack(packetListing_) : picture->stepsBack;
        f.firstPictureSeconds = picture->pictureTimes.front();
        f.lastPictureSeconds = picture->pictureTimes.back();
        f.pictureTimes = picture->pictureTimes;
        // An edit list that cuts the media after its start, and where the
        // picture's last frame is, for the copies and containers that need
        // them (media/probe_facts.h).
        f.editListCuts = picture->editListCuts || (!packetListing_.isEmpty() && editListCuts(packetListing_));
        f.listedLastPicture = picture->pictureTimes.back();
    }

    // Reading the grab's picture, packing it for the item and removing the
    // work file take a few milliseconds of processor and the disk (more on
    // a busy machine): they go to a worker thread, and the file is ready
    // once its picture is back.
    void takePicture()
    {
        frameOpen_ = true;
        const QString path = std::exchange(framePath_, QString());
        pictureWatcher_ = std::make_unique<QFutureWatcher<CompactPicture>>();
        QFutureWatcher<CompactPicture>* watcher = pictureWatcher_.get();
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [this, watcher] {
            gathered_.thumbnail = watcher->result();
            frameOpen_ = false;
            finishWhenDone();
        });
        watcher->setFuture(QtConcurrent::run([path] {
            CompactPicture picture(readThumbnailFile(path));
            QFile::remove(path);
            return picture;
        }));
    }

    // A report started ahead for a file that turned out to need none is
    // left to end (stopping a process waits for it) and its lines dropped.
    void ignoreMediaInfo()
    {
        mediaInfoWanted_ = false;
        gathered_.mediaInfoLines.clear();
    }

    void finishWhenDone()
    {
        if (ready_ || !probeDone_ || frameOpen_ || mediaInfoOpen_ || rateOpen_ || soundOpen_ || packetsOpen_)
            return;
        takeSourceFacts();
        ready_ = true;
        onReady_(next_);
    }

    GatherInput in_;
    Ready onReady_;
    Gathered gathered_;
    std::optional<GatherGuess> next_;
    std::unique_ptr<platform::AsyncRun> grabRun_;
    std::unique_ptr<platform::AsyncRun> probe_;
    std::unique_ptr<platform::AsyncRun> frame_;
    std::unique_ptr<platform::AsyncRun> mediaInfo_;
    std::unique_ptr<platform::AsyncRun> rate_;
    std::unique_ptr<platform::AsyncRun> sound_;
    // The read of the packets asked and not answered yet.
    std::optional<quint64> packetRead_;
    // The decoder's answer and ffmpeg's listing of the packets (empty: none).
    QString packetAnswer_;
    QString packetListing_;
    // The frame file of the run going on (empty: none).
    QString framePath_;
    std::unique_ptr<QFutureWatcher<CompactPicture>> pictureWatcher_;
    bool probeDone_ = false;
    bool frameOpen_ = false;
    bool mediaInfoOpen_ = false;
    bool rateOpen_ = false;
    bool soundOpen_ = false;
    bool packetsOpen_ = false;
    bool listingAsked_ = false;
    bool mediaInfoWanted_ = true;
    bool ready_ = false;
};

// The gathering of one import's media files: a few files run at once, a
// few ahead of the one whose item is made next; results are taken in file
// order. Each file starts with what the last file gathered tells of it.
class Gatherer {
public:
    Gatherer(const std::vector<File>& files, const std::vector<ImportFileLook>& looks, const QString& executable,
             std::function<void()> ready)
        : files_(files), looks_(looks), onReady_(std::move(ready)), frameFiles_(workFolder())
    {
        input_.executable = executable;
        input_.frameFiles = &frameFiles_;
        input_.mediaInfoTool = mediaInfoToolPath();
        running_ = parallelism();
        lookahead_ = size_t(std::max(2 * running_, 2));
        packets_ = std::make_unique<PacketReaders>(ffmpeg::checkDecoderProgram(), running_);
        input_.packets = packets_.get();
    }

    bool isReady(size_t index)
    {
        submitFrom(index);
        const auto found = pending_.find(index);
        return found == pending_.end() || found->second->isReady();
    }

    Gathered take(size_t index)
    {
        Gathered result;
        const auto found = pending_.find(index);
        if (found != pending_.end()) {
            result = found->second->take();
            pending_.erase(found);
        }
        submitFrom(index + 1);
        return result;
    }

private:
    void submitFrom(size_t index)
    {
        int running = 0;
        for (const auto& [i, gathering] : pending_)
            running += !gathering->isReady();
        for (size_t i = std::max(index, nextToSubmit_);
             i < files_.size() && pending_.size() < lookahead_ && running < running_; ++i) {
            nextToSubmit_ = i + 1;
            if (!isMediaFile(files_[i], looks_[i]))
                continue;
            GatherInput input = input_;
            input.path = files_[i]->path();
            input.size = looks_[i].size;
            input.probeArguments = argumentsToProbe(input.path);
            input.guess = guess_;
            pending_.emplace(
                i, std::make_unique<FileGathering>(std::move(input), [this](const std::optional<GatherGuess>& next) {
                    if (next)
                        guess_ = *next;
                    onReady_();
                }));
            ++running;
        }
    }

    static QString workFolder()
    {
        platform::ensureUserDataFolder();
        return platform::userDataFolder();
    }

    const std::vector<File>& files_;
    const std::vector<ImportFileLook>& looks_;
    std::function<void()> onReady_;
    // Before the gatherings: the folder goes after them.
    FrameFiles frameFiles_;
    // Before the gatherings too: they drop their reads as they go.
    std::unique_ptr<PacketReaders> packets_;
    GatherInput input_;
    GatherGuess guess_;
    std::map<size_t, std::unique_ptr<FileGathering>> pending_;
    size_t nextToSubmit_ = 0;
    size_t lookahead_ = 2;
    int running_ = 1;
};

// One import request, as a state machine on the main thread: the check of
// the executable and the runs of the files go on from their processes'
// ends, and each item is made, in file order, as soon as its file's runs
// have ended. The window and the running jobs go on meanwhile.
class ImportRun : public QObject {
public:
    explicit ImportRun(ImportRequest request) : request_(std::move(request)) {}

    void start();

private:
    // The files' places looked at beside the window; the runs start from
    // the answer.
    void lookAtFiles();
    void filesLooked(std::vector<ImportFileLook> looks);
    void versionChecked(const QString& path, const platform::RunResult& run);
    void capabilitiesKnown(bool withFilters);
    void scheduleAdvance();
    void advance();
    void step();
    void makeItem(size_t index, const File& file, const Gathered& found);
    // True when the import's items start encoding: a watch folder's always,
    // others when the preference asks for it.
    bool startsItems() const;
    // True when an item may start as soon as it is in, before the rest of
    // the import: nobody is asked anything at its start.
    bool startsItemsAtOnce() const;
    // Starts the items this import starts (startsItems) that are idle and
    // not converted, in the batch's order, up to `last` (every one when
    // null).
    void startIdleItems(const BatchItemPtr& last = {});
    void finish();
    void finishBatch();

    ImportRequest request_;
    File executable_;
    std::unique_ptr<platform::AsyncRun> check_;
    std::unique_ptr<platform::AsyncRun> filters_;
    CheckJudgement judgement_;
    std::unique_ptr<Gatherer> gatherer_;
    std::vector<ImportFileLook> looks_;
    bool looked_ = false;
    size_t next_ = 0;
    bool checked_ = false;
    bool presetsFound_ = false;
    // The preset files that could not be copied: "path: reason".
    QStringList presetFailures_;
    // The files that were in the batch already when they were added.
    QStringList addedAgain_;
    // The items this request made.
    std::vector<BatchItemPtr> made_;
    // The items this import has started (a refused start is not tried again).
    std::vector<BatchItemPtr> started_;
    CompactPicture icon_;
    bool posted_ = false;
    bool stepping_ = false;
    bool ended_ = false;
};

// The running import (null when none) and the ones waiting for it. The
// executable in use stays as it is from the first request to the last.
QPointer<ImportRun> g_current;
std::deque<ImportRequest> g_queue;
std::optional<ExecutableChangeLock> g_lock;
bool g_running = false;
// The reasons of refused watch-folder files, by path.
std::map<QString, QString> g_watchRefusals;

void startNextImport();

void endAllImports()
{
    g_queue.clear();
    if (g_current)
        g_current->deleteLater();
    g_current = nullptr;
    g_lock.reset();
    g_running = false;
}

void ImportRun::start()
{
    ImportHost& host = importHost();
    host.placeFilterWindow(windowPlaces().FiltersWindowTop, windowPlaces().FiltersWindowLeft);
    executable_ = ffmpegCapabilities().CurrentFFmpegExecutable;
    lookAtFiles();
    if (!executable_) {
        checked_ = true;
        return;
    }
    // The check of the executable (its capability flags count for the new
    // items) starts beside the look at the files.
    const QString path = executable_->path();
    check_ = std::make_unique<platform::AsyncRun>(
        ffmpeg::pathArgument(path), checkArguments(false), ffmpeg::CheckTimeoutMs,
        [this, path](const platform::RunResult& run) { versionChecked(path, run); });
}

void ImportRun::lookAtFiles()
{
    QStringList folders;
    for (const File& file : request_.files) {
        if (file)
            folders << QFileInfo(file->path()).absolutePath();
    }
    folders.removeDuplicates();
    platform::valueBeside<std::vector<ImportFileLook>>(
        this, folders, [files = request_.files] { return lookAtImportFiles(files); },
        [this](std::vector<ImportFileLook> looks) { filesLooked(std::move(looks)); },
        // Every path looked at is a folder: the one named is the folder itself.
        [](const QString& heldOn) {
            importHost().showProgress(platform::notAnsweringText(heldOn + QLatin1Char('/')));
        });
}

void ImportRun::filesLooked(std::vector<ImportFileLook> looks)
{
    looks_ = std::move(looks);
    looked_ = true;
    if (executable_) {
        // The first files' runs start now.
        gatherer_ =
            std::make_unique<Gatherer>(request_.files, looks_, executable_->path(), [this] { scheduleAdvance(); });
        gatherer_->isReady(0);
    }
    // The files that need no check (side files, presets, pipes and
    // devices) are dealt with at once.
    scheduleAdvance();
}

void ImportRun::versionChecked(const QString& path, const platform::RunResult& run)
{
    judgement_ = judgeCheckRun(path, run);
    if (!isFFmpegVersionText(judgement_.text))
        return capabilitiesKnown(false);
    // A real ffmpeg: its filter list tells the rest.
    filters_ = std::make_unique<platform::AsyncRun>(ffmpeg::pathArgument(path), filterListArguments(),
                                                    ffmpeg::CheckTimeoutMs, [this](const platform::RunResult& filters) {
                                                        takeFilterList(judgement_, filters);
                                                        capabilitiesKnown(true);
                                                    });
}

void ImportRun::capabilitiesKnown(bool withFilters)
{
    setFFmpegCapabilities(judgement_, withFilters);
    checked_ = true;
    scheduleAdvance();
}

void ImportRun::scheduleAdvance()
{
    if (posted_ || ended_)
        return;
    posted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            posted_ = false;
            advance();
        },
        Qt::QueuedConnection);
}

void ImportRun::advance()
{
    // A dialog of an item (a wizard, a message) lets events run: a run that
    // ends meanwhile only asks for this step again, which goes on where the
    // current one is once the dialog has closed.
    if (stepping_ || ended_)
        return;
    stepping_ = true;
    try {
        step();
    } catch (...) {
        stepping_ = false;
        ended_ = true;
        importHost().closeWaitWindow();
        endAllImports();
        throw;
    }
    stepping_ = false;
}

void ImportRun::step()
{
    ImportHost& host = importHost();
    const std::vector<File>& files = request_.files;
    // The program is ending: the files not made into items yet stay as
    // they are (a watch folder takes them again at the next start).
    if (programIsEnding())
        next_ = files.size();
    // Nothing is done with a file before its place has been looked at.
    if (!looked_ && next_ < files.size())
        return;
    while (next_ < files.size()) {
        const File& file = files[next_];
        if (!file) {
            ++next_;
            continue;
        }
        const QString name = file->name();
        if (isSkippedSideFile(name)) {
            ++next_;
            continue;
        }
        if (isPresetFile(name)) {
            // Taken by the look beside the window.
            const std::optional<QString>& refused = looks_[next_].presetRefusal;
            if (refused && refused->isEmpty())
                presetsFound_ = true;
            else
                presetFailures_ << file->nativePath() + QStringLiteral(": ") + refused.value_or(QString());
            ++next_;
            continue;
        }
        // A pipe, a device or a socket is never read: a probe of one would
        // wait for a writer that may never come.
        if (const std::optional<QString>& kind = looks_[next_].notRegularKind) {
            if (request_.fromWatchFolder)
                g_watchRefusals[file->path()] = notARegularFileMessage(file->name(), *kind);
            else
                host.showMessage(notARegularFileMessage(file->name(), *kind));
            ++next_;
            continue;
        }
        // What is neither skipped nor refused by its kind waits for the
        // check of the executable.
        if (!checked_)
            return;
        if (!executable_) {
            AddFileWithMediaInfo(file->path(), false);
            host.showNoFFmpegPage();
            next_ = files.size();
            break;
        }
        if (!gatherer_->isReady(next_))
            return; // its runs end later and call again
        const size_t index = next_++;
        makeItem(index, file, gatherer_->take(index));
        // One item per turn of the event loop, however many files are
        // ready: the window and the running jobs go on between two items.
        if (next_ < files.size()) {
            scheduleAdvance();
            return;
        }
    }
    finish();
}

void ImportRun::makeItem(size_t index, const File& file, const Gathered& found)
{
    ImportHost& host = importHost();
    // A watch folder's file has nobody to press OK: its refusal goes into
    // the folder's log, and the folder goes on.
    if (found.probe.timedOut) {
        if (request_.fromWatchFolder)
            g_watchRefusals[file->path()] = probeTimedOutMessage(file->name());
        else
            host.showMessage(probeTimedOutMessage(file->name()));
        return;
    }
    if (found.probe.wrongFileName) {
        if (request_.fromWatchFolder)
            g_watchRefusals[file->path()] = QStringLiteral("ffmpeg cannot open a file of this name: ") + file->name();
        else
            host.showMessage(wrongFileNameMessage(file->name()));
        return;
    }
    if (!found.facts.accepted()) {
        if (request_.fromWatchFolder)
            g_watchRefusals[file->path()] = QStringLiteral("Not a media file: ") + file->name();
        else
            host.showMessage(notAMediaFileMessage(file->name()));
        return;
    }

    // A file the user adds again gets a row of its own, as every file does:
    // the end of the import says so, so that a name typed twice, or a wrong
    // pick, is seen.
    if (!request_.fromWatchFolder && isInTheBatch(file))
        addedAgain_ << file->nativePath();
    auto item = std::make_shared<BatchItem>();
    BatchItems.append(item);
    // The icon stands for every missing frame: packed once per import.
    if (found.thumbnail.isNull() && icon_.isNull())
        icon_ = aboutIconPicture();
    fillNewItem(*item, found.facts, file, found.thumbnail.isNull() ? icon_ : found.thumbnail,
                readColourFacts(found.mediaInfoLines), request_.choice);

    item->fromWatchFolder = request_.fromWatchFolder;
    made_.push_back(item);
    // The request's choice and settings go to each of its items: loading
    // its preset leaves the choice for new items as the user made it.
    addStreamRecordsAndSettings(item, found.facts, request_.fromWatchFolder, qint64(request_.choice.presetSource),
                                request_.fromWatchFolder ? nullptr : request_.rememberedSettings.get());
    if (prefs().PrefSubsAutoAdding >= SubsAutoAddingAsk)
        handleAssociatedSubtitle(item, looks_[index].subtitle);
    host.showProgress(QStringLiteral("Importing ") + QString::number(index + 1) + QLatin1Char('/')
                      + QString::number(request_.files.size()));
    // A file that is in goes to a free lane now, while the rest imports;
    // the scheduler starts the queued items in the batch's order.
    if (startsItemsAtOnce())
        startIdleItems(item);
}

bool ImportRun::startsItems() const
{
    // A watch folder's file is encoded as soon as it is in, whatever the
    // preference.
    return request_.fromWatchFolder || prefs().PrefStartEncodingAfterAddingFiles;
}

bool ImportRun::startsItemsAtOnce() const
{
    if (request_.fromWatchFolder)
        return true;
    // A start that asks for a name or shows the command line waits for the
    // import's end, so that no dialog comes up while files are still coming in.
    const Preferences& p = prefs();
    return p.PrefStartEncodingAfterAddingFiles && !p.PrefAskForFileName && !p.PrefEditCommandLine;
}

void ImportRun::startIdleItems(const BatchItemPtr& last)
{
    if (!startsItems())
        return;
    // Only what the folder sent starts; the preference starts every idle item.
    const std::vector<BatchItemPtr> items =
        request_.fromWatchFolder ? made_ : std::vector<BatchItemPtr>(BatchItems.begin(), BatchItems.end());
    for (const BatchItemPtr& item : items) {
        if (!BatchItems.contains(item))
            continue;
        const bool tried = std::find(started_.begin(), started_.end(), item) != started_.end();
        if (!tried && !item->IsConverted && !item->IsConverting && item->status == StatusIdle) {
            started_.push_back(item);
            importHost().startItemEncoding(item);
        }
        if (item == last)
            break;
    }
}

void ImportRun::finish()
{
    ended_ = true;
    check_.reset();
    filters_.reset();
    gatherer_.reset();
    finishBatch();
    // The next request starts on the next turn of the event loop, once this
    // one has fully ended (also after a dialog of its ending).
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { startNextImport(); }, Qt::QueuedConnection);
}

void ImportRun::finishBatch()
{
    ImportHost& host = importHost();
    host.closeWaitWindow();
    if (!ffmpegCapabilities().CurrentFFmpegExecutable)
        return;
    if (!presetFailures_.isEmpty())
        host.showMessage(presetsNotCopiedMessage(presetFailures_, presetsFound_));
    else if (presetsFound_)
        host.showMessage(presetsFoundMessage());
    if (!addedAgain_.isEmpty())
        host.showMessage(addedAgainMessage(addedAgain_));
    if (BatchItems.isEmpty())
        return;

    // A watch folder's files come in beside the user's work: the row the
    // user selected stays selected (and is the one whose settings the
    // files the user adds next take), and the windows go on showing it.
    if (request_.fromWatchFolder) {
        host.refreshBatchList();
        host.showBatchListPage();
        startIdleItems();
        return;
    }

    // The last item becomes the window's selected one, its rules run and
    // the settings windows show it.
    const BatchItemPtr last = BatchItems.at(BatchItems.lastIndex());
    host.selectImportedItem(last);
    {
        // The dispatch takes an audio-only format and a container alike: a
        // file of sound alone under a container gets that container's
        // audio lists, as a film does.
        const LoadingSettingsScope loading;
        ApplyContainerRules(last, last->EncodeContainer, true);
        host.refreshBatchList();
    }
    if (BatchItems.contains(last))
        host.showImportedItem(last);

    // What has not started as it came in starts now.
    startIdleItems();
}

void startNextImport()
{
    if (g_current)
        g_current->deleteLater();
    g_current = nullptr;
    // Nothing more is imported once the program is ending.
    if (programIsEnding())
        g_queue.clear();
    if (g_queue.empty()) {
        endAllImports();
        return;
    }
    ImportRequest next = std::move(g_queue.front());
    g_queue.pop_front();
    // Ended with the application at the latest (its processes with it).
    auto* run = new ImportRun(std::move(next));
    run->setParent(QCoreApplication::instance());
    g_current = run;
    try {
        run->start();
    } catch (...) {
        endAllImports();
        throw;
    }
}

} // namespace

bool isSkippedSideFile(const QString& fileName)
{
    static const char* const endings[] = {".ass", ".srt", ".sup", ".rar",  ".zip", ".sub",
                                          ".bup", ".ifo", ".idx", ".json", ".txt", ".db"};
    for (const char* ending : endings) {
        if (fileName.endsWith(QLatin1String(ending), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString notARegularFileMessage(const QString& fileName, const QString& kind)
{
    return QStringLiteral("\"%1\" is %2, not a file: it was not added.\r\n\r\nKestrova adds regular files only.")
        .arg(fileName, kind);
}

QString probeTimedOutMessage(const QString& fileName)
{
    return QStringLiteral("FFmpeg did not finish reading \"%1\" within %2 seconds: it was not added.\r\n\r\n"
                          "The file may lie on a drive that does not answer.")
        .arg(fileName)
        .arg(probeTimeoutMs() / 1000);
}

bool isPresetFile(const QString& fileName)
{
    return fileName.endsWith(QLatin1String(".prf"), Qt::CaseInsensitive);
}

bool takePresetFile(const File& file, QString* error)
{
    const auto failed = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (!file)
        return failed(QStringLiteral("no file"));
    if (!platform::ensureUserDataFolder())
        return failed(QStringLiteral("the folder ") + QDir::toNativeSeparators(platform::userDataFolder())
                      + QStringLiteral(" could not be created"));
    const QFileInfo source(file->path());
    const QString target = platform::userDataFolder() + QLatin1Char('/') + source.fileName();
    const QFileInfo targetInfo(target);
    if (targetInfo.exists() && source.canonicalFilePath() == targetInfo.canonicalFilePath())
        return true;
    if (!source.isFile())
        return failed(QStringLiteral("it is not a file"));
    // The copy goes to a new file beside the target and replaces it only
    // once it is whole: a copy that fails leaves the user's preset as it was.
    QFile in;
    if (const std::optional<QString> refused = platform::openRegularFileForReading(in, source.absoluteFilePath()))
        return failed(QStringLiteral("it could not be read (") + *refused + QLatin1Char(')'));
    platform::CheckedSave out(target);
    if (!out.open())
        return failed(QDir::toNativeSeparators(target) + QStringLiteral(" could not be written (") + out.errorString()
                      + QLatin1Char(')'));
    char buffer[65536];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0)
            return failed(QStringLiteral("it could not be read (") + in.errorString() + QLatin1Char(')'));
        if (n == 0)
            break;
        if (!out.write(buffer, n))
            break;
    }
    if (!out.commit())
        return failed(QDir::toNativeSeparators(target) + QStringLiteral(" could not be written (") + out.errorString()
                      + QLatin1Char(')'));
    return true;
}

QString addedAgainMessage(const QStringList& files)
{
    return QStringLiteral("These files were in the batch already and were added again:\r\n\r\n")
        + files.join(QStringLiteral("\r\n"));
}

QString presetsFoundMessage()
{
    // The folder as this system names it, where the copies went.
    return QStringLiteral("Found Kestrova .prf files !\r\n\r\nThe presets files are copied to the folder ")
        + QDir::toNativeSeparators(platform::userDataFolder())
        + QStringLiteral(" and are now available in the preset menu");
}

QString presetsNotCopiedMessage(const QStringList& failures, bool othersCopied)
{
    QString text = QStringLiteral("Found Kestrova .prf files, but these could not be copied to the Kestrova folder "
                                  "and are not in the preset menu:\r\n\r\n")
        + failures.join(QStringLiteral("\r\n"));
    if (othersCopied)
        text += QStringLiteral("\r\n\r\nThe other preset files are copied and are now available in the preset menu.");
    return text;
}

void ImportFilesToBatch(std::vector<File> files)
{
    ImportRequest request;
    request.files = std::move(files);
    request.choice = NewItemChoice::current();
    // The row selected now gives its settings to the new items, also when
    // the import waits behind another one that selects its own items. A
    // row a watch folder sent holds the folder's preset, which is no choice
    // of the user's for the files the user adds.
    if (const BatchItemPtr selected = importHost().selectedItem();
        selected && BatchItems.contains(selected) && !selected->fromWatchFolder)
        RememberItemSettings(selected);
    request.rememberedSettings = rememberedSettings().SettingsHolder;
    ImportFilesToBatch(std::move(request));
}

void ImportFilesToBatch(ImportRequest request)
{
    // Files a watch folder sends one after the other while an import runs
    // wait as one request: their probes then run side by side.
    if (g_running && request.fromWatchFolder && !g_queue.empty()) {
        ImportRequest& last = g_queue.back();
        const NewItemChoice& a = last.choice;
        const NewItemChoice& b = request.choice;
        if (last.fromWatchFolder && a.container == b.container && a.preset == b.preset && a.presetName == b.presetName
            && a.presetSource == b.presetSource) {
            last.files.insert(last.files.end(), request.files.begin(), request.files.end());
            return;
        }
    }
    g_queue.push_back(std::move(request));
    if (g_running)
        return;
    // Raised until the last queued request has ended, on later turns of the
    // event loop: a plain assignment, lowered by endAllImports().
    g_running = true;
    g_lock.emplace();
    startNextImport();
}

void discardImportAtProgramEnd()
{
    g_queue.clear();
    delete std::exchange(g_current, nullptr);
    g_lock.reset();
    g_running = false;
}

// A fresh start has no import under way or waiting, and no refusal of a
// watched file left to tell: an import does not go on into what comes after
// InitialiseModuleState.
const ModuleStateReset resetImports([] {
    discardImportAtProgramEnd();
    g_watchRefusals.clear();
});

bool importIsRunning()
{
    return g_running;
}

std::optional<QString> takeWatchFolderRefusal(const QString& path)
{
    const auto found = g_watchRefusals.find(path);
    if (found == g_watchRefusals.end())
        return std::nullopt;
    QString reason = std::move(found->second);
    g_watchRefusals.erase(found);
    return reason;
}

void setProbeTimeoutForTesting(int milliseconds)
{
    g_probeTimeoutOverride = milliseconds;
}

void setImportParallelismForTesting(int workers)
{
    g_parallelismOverride = workers;
}

} // namespace kestrova
