#pragma once

// The preview job: a short part of one batch item encoded into a clip,
// then played in an outside player (VLC, or the converted clip in
// ffplay for the first player row) until the player ends or the user
// stops. The job is a job of the item, queued by the preview window's start
// like every job.

#include "cmdline/common/build_request.h"
#include "cmdline/encode_starter.h"
#include "engine/ffmpeg_engine.h"
#include "engine/main_engine.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace kestrova {

namespace platform {
class ProcessRunner;
}

// The players a preview hands its clip to; tests install a fake.
class PreviewPlayers {
public:
    virtual ~PreviewPlayers() = default;
    // The program of the player, empty when missing. Asked beside the
    // window (it may look at the folders of PATH).
    virtual QString program(PreviewPlayer player) = 0;
};
PreviewPlayers& previewPlayers();
void setPreviewPlayersForTesting(PreviewPlayers* players);

namespace preview {
// The player's arguments for a clip.
QStringList previewPlayerArguments(PreviewPlayer player, const QString& clip);
// The conversion of the clip for the first player row.
QStringList conversionArguments(const QString& clip, const QString& converted);
} // namespace preview

class PreviewFFmpegEngine : public FFmpegEngine {
    Q_OBJECT
public:
    explicit PreviewFFmpegEngine(Job job);
    ~PreviewFFmpegEngine() override;

    // Ends the player (by its own process) or the conversion.
    void stopPlayback();
    bool isPlaying() const { return player_ != nullptr; }

protected:
    void PreviewCode() override;

private:
    // The clip converted into the work file, then that played.
    void convertThenPlay(const QString& clip);
    // The player looked up beside the window, then started on `file`.
    void play(const QString& file);
    void startPlayer(const QString& program, const QString& file);
    void endPlayback();

    const PreviewPlayer playerKind_;
    std::unique_ptr<platform::ProcessRunner> player_;
    QString converted_;
};

class PreviewMainEngine : public MainEngine {
    Q_OBJECT
public:
    using MainEngine::MainEngine;

signals:
    // The preview is over (played, stopped or failed).
    void jobEnded();

protected:
    void TimerActionPreview() override;
    // A preview runs no after-finish action.
    void runEndActions(const BatchItemPtr& item) override {}
};

// Starts the preview of the item with the preview window's settings and
// the player the preferences choose, as a tool's start goes
// (prepareItemLines): its source and its clip's name are looked at beside
// the window, and its job is queued from their answer; `answered` is told
// the outcome on a later turn (a line that cannot be made is Refused, with
// its message). False with *error when it cannot start (the item
// converts).
bool startPreviewJob(BatchItemPtr item, const PreviewModeSettings& settings, QString* error,
                     std::function<void(StartOutcome)> answered = {});

} // namespace kestrova
