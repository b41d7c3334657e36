#include "tools/preview_job.h"

#include "batch/batch_list.h"
#include "batch/output_reservations.h"
#include "cmdline/encode_starter.h"
#include "engine/batch_scheduler.h"
#include "engine/engine_host.h"
#include "engine/engine_text.h"
#include "engine/work_files.h"
#include "ffmpeg/ffmpeg_args.h"
#include "platform/path_look.h"
#include "platform/process_runner.h"
#include "prefs/preferences.h"
#include "records/batch_item.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace kestrova {

namespace {

class SystemPlayers : public PreviewPlayers {
public:
    QString program(PreviewPlayer player) override
    {
        if (QStandardPaths::isTestModeEnabled())
            return {};
        return QStandardPaths::findExecutable(player == PreviewPlayer::Vlc ? QStringLiteral("vlc")
                                                                           : QStringLiteral("ffplay"));
    }
};

PreviewPlayers* installedPlayers = nullptr;

} // namespace

PreviewPlayers& previewPlayers()
{
    static SystemPlayers real;
    return installedPlayers ? *installedPlayers : real;
}

void setPreviewPlayersForTesting(PreviewPlayers* players)
{
    installedPlayers = players;
}

namespace preview {

QStringList previewPlayerArguments(PreviewPlayer player, const QString& clip)
{
    // Without --no-one-instance a running VLC would take the clip and this
    // process would end at once.
    if (player == PreviewPlayer::Vlc)
        return {QStringLiteral("--repeat"), QStringLiteral("--video-on-top"), QStringLiteral("--no-one-instance"),
                clip};
    return {QStringLiteral("-autoexit"), QStringLiteral("-loglevel"), QStringLiteral("error"), clip};
}

QStringList conversionArguments(const QString& clip, const QString& converted)
{
    return ffmpeg::inputArguments(clip) + QStringList{QStringLiteral("-acodec"),   QStringLiteral("ac3"),
                                                      QStringLiteral("-ac"),       QStringLiteral("2"),
                                                      QStringLiteral("-c:v"),      QStringLiteral("mpeg4"),
                                                      QStringLiteral("-qscale:v"), QStringLiteral("1"),
                                                      QStringLiteral("-y"),        converted};
}

} // namespace preview

// ---- The worker -------------------------------------------------------------------

PreviewFFmpegEngine::PreviewFFmpegEngine(Job job)
    : FFmpegEngine(std::move(job)), playerKind_(this->job().as<jobs::Preview>()->player)
{}

PreviewFFmpegEngine::~PreviewFFmpegEngine()
{
    if (player_) {
        player_->disconnect(this);
        player_->kill();
    }
    engine::removeWorkFileBeside(converted_);
}

void PreviewFFmpegEngine::PreviewCode()
{
    BatchItem& it = *item();
    const QString clip = it.outputPreviewFile ? it.outputPreviewFile->path() : QString();
    // A stopped or failed encode plays nothing.
    if (stopRequested() || hasError || clip.isEmpty()) {
        endPlayback();
        return;
    }
    // The clip is looked at, and the conversion's work file made, beside
    // the window: the clip's folder or the work folder may not answer.
    struct Found {
        bool clipThere = false;
        QString converted;
    };
    auto found = std::make_shared<Found>();
    const bool converts = playerKind_ == PreviewPlayer::FFplay;
    whenFoldersAnswer(
        [this, found, clip, converts] {
            converted_ = found->converted;
            if (stopRequested() || !found->clipThere) {
                endPlayback();
                return;
            }
            if (converts)
                convertThenPlay(clip);
            else
                play(clip);
        },
        [found, clip, converts] {
            found->clipThere = QFileInfo::exists(clip);
            if (found->clipThere && converts)
                found->converted = engine::newWorkFile(QStringLiteral("qtfile"), QStringLiteral(".mp4"));
        },
        [found] { engine::removeWorkFileBeside(found->converted); });
}

void PreviewFFmpegEngine::convertThenPlay(const QString& clip)
{
    if (converted_.isEmpty()) {
        failJob(QStringLiteral("No work file could be made for the preview."));
        return;
    }
    runFFmpeg(
        preview::conversionArguments(clip, converted_), QProcessEnvironment::systemEnvironment(),
        [this](const QString& chunk) { item()->EncodeTerminalOutput += chunk; },
        [this](const RunOutcome& outcome) {
            if (outcome.stopped || stopRequested()) {
                endPlayback();
                return;
            }
            if (encodeRunFailed(outcome)) {
                hasError = true;
                endPlayback();
                return;
            }
            play(converted_);
        });
}

void PreviewFFmpegEngine::play(const QString& file)
{
    // The player is looked up on PATH beside the window: a folder of PATH
    // on a mount that does not answer holds the look, never the window.
    auto program = std::make_shared<QString>();
    PreviewPlayers* const players = &previewPlayers();
    const PreviewPlayer kind = playerKind_;
    whenFoldersAnswer([this, program, file] { startPlayer(*program, file); },
                      [program, players, kind] { *program = players->program(kind); });
}

void PreviewFFmpegEngine::startPlayer(const QString& program, const QString& file)
{
    if (stopRequested()) {
        endPlayback();
        return;
    }
    if (program.isEmpty()) {
        engineHost().showMessage(
            QStringLiteral("The preview player (%1) was not found; install it to see previews.")
                .arg(playerKind_ == PreviewPlayer::Vlc ? QStringLiteral("VLC") : QStringLiteral("ffplay")));
        endPlayback();
        return;
    }
    player_ = platform::ProcessRunner::create();
    const auto ended = [this] {
        if (player_)
            player_.release()->deleteLater();
        endPlayback();
    };
    connect(player_.get(), &platform::ProcessRunner::finished, this, ended);
    connect(player_.get(), &platform::ProcessRunner::startFailed, this, ended);
    player_->start(program, preview::previewPlayerArguments(playerKind_, file));
}

void PreviewFFmpegEngine::stopPlayback()
{
    if (player_)
        player_->kill();
}

void PreviewFFmpegEngine::endPlayback()
{
    // The clip and its conversion are this job's own files: they go beside
    // the window, and the job's end does not wait for them.
    engine::removeWorkFileBeside(std::exchange(converted_, QString()));
    if (item()->outputPreviewFile) {
        const QString clip = item()->outputPreviewFile->path();
        platform::workBeside(nullptr, platform::withTheirFolders({clip}), [clip] { QFile::remove(clip); }, {});
    }
    PreviewIsEncoded = true;
    previewFinished();
}

// ---- The controller -----------------------------------------------------------------

void PreviewMainEngine::TimerActionPreview()
{
    if (hasEnded() || !ffmpeg)
        return;
    auto* worker = static_cast<PreviewFFmpegEngine*>(ffmpeg.get());
    if (worker->stopRequested())
        worker->stopPlayback();
    if (worker->isBusy()) {
        TimerAction();
        return;
    }
    // A preview writes no output of the item and converts nothing.
    BatchItem& it = *item();
    const bool converted = it.IsConverted;
    const File output = it.outputFile;
    releaseOutputReservations(it);
    // The endings' clean-up must not take the item's real output file.
    it.outputFile = nullptr;
    const auto keep = shared_from_this();
    TimerAction();
    it.IsConverted = converted;
    it.outputFile = output;
    emit jobEnded();
}

bool startPreviewJob(BatchItemPtr item, const PreviewModeSettings& settings, QString* error,
                     std::function<void(StartOutcome)> answered)
{
    if (item->IsConverting || item->status == StatusQueued || item->status == StatusEncoding) {
        *error = QStringLiteral("This batch item is being converted; preview it when it is done.");
        return false;
    }
    // The start looks at the source and picks the clip's name beside the
    // window, as every start does; the job is queued from its answer.
    const File output = item->outputFile;
    const PreviewPlayer player = prefs().PrefPreviewPlayer != 0 ? PreviewPlayer::Vlc : PreviewPlayer::FFplay;
    const auto queue = [output, player](const BatchItemPtr& item) {
        if (!BatchItems.contains(item))
            return false;
        // The item's own output file stays as it was; only the clip is
        // written.
        if (item->outputFile && (!output || output->path() != item->outputFile->path()))
            releaseOutputReservationBeside(item->outputFile->path());
        item->outputFile = output;
        item->EncodeTerminalOutput.clear();
        batchScheduler().queue(Job{item, item->plan, jobs::Preview{player}});
        return true;
    };
    if (!prepareItemLines(StartRequest(item), BuildRequest(settings), std::move(answered), {}, {}, queue)) {
        *error = QStringLiteral("This batch item is being converted; preview it when it is done.");
        return false;
    }
    return true;
}

} // namespace kestrova
