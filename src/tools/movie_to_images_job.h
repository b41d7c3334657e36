#pragma once

// The movie-to-images job: the frames of one batch item's source written as
// a numbered series of image files by one ffmpeg run. The window's start
// queues it like every job; the item keeps its controller in MTIEngine, and
// the controller reports to the "Export to images" window by its signals.

#include "engine/job_controller.h"
#include "records/records_fwd.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace kestrova {

namespace platform {
class ProcessRunner;
}

namespace mti {

// The window's choices.
struct Choices {
    int formatRow = 0; // "PNG" ... "TGA Alpha Channel  (without RLE encoding)"
    QString formatText = QStringLiteral("PNG");
    int resolutionRow = 0; // 0 "Original"
    QString width;
    QString height;
    int framesRow = 0; // "Every Frame", "x Frames", "Every x Seconds"
    QString count;     // N of the frame rule
};

// The rows of the image-format popup, in order.
QStringList formatRows();

// The extraction options (" -s ...", the frame rule, the pixel format,
// " -f image2 -y "); empty with *error set when the choices cannot be run
// (a frame rule without a number of at least 1, a size that is no number).
QString extractionOptions(const Choices& choices, QString* error);
// ".png": the format row's first four characters, trimmed, lower case.
QString imageExtension(const QString& formatText);
// The output file of the item: the source's base name with the
// item's extension, in its destination folder (or beside the source), with
// "_0" ... "_100" while that name is taken. Without "Always overwrite
// files" a name is also taken while images of its stem and `extension`
// ("<stem>-00001.png" ...) stand in the folder or another extraction of this
// run is to write them: earlier images are never written over unasked, and
// when every name is taken there is none (a null file). With the
// preference, only the names themselves are looked at, and the last is
// "_100" whatever stands there.
File imageOutputFile(const File& source, const BatchItem& item, const QString& extension);
// The same in two steps, so that the folder is looked at beside the window:
// what the pick needs, taken of the item on the main thread (touching no
// file), and the pick on any thread (the path, or empty when every name is
// taken).
struct ImageNameRequest {
    QString folder;        // the output folder
    QString base;          // the source's name without its extension
    QString fileExtension; // the item's EncodeFileExtension
    QString extension;     // the images' (".png")
    bool overwrite = false;
    QSet<QString> inUse; // the stems the extractions queued or running are to write
};
ImageNameRequest imageNameRequest(const File& source, const BatchItem& item, const QString& extension);
QString pickImageOutputName(const ImageNameRequest& request);
// Whether an extraction queued or running is to write the images of the
// output `path` in `extension` (main thread).
bool stemIsInUse(const QString& path, const QString& extension);
// The whole argument line: the source, the options and the numbered image
// pattern beside the output file (a "%" of the name written "%%").
QString imagesArgumentLine(const File& source, const QString& options, const File& outputFile,
                           const QString& extension);

// The word at the end of a finished run: how many numbered images of the
// output's name (modified since `since`) stand in its folder, the folder,
// and the first and last of them.
QString writtenImagesMessage(const File& outputFile, const QString& extension, const QDateTime& since);

} // namespace mti

// The length in seconds of the running movie-to-images job (one at a time).
extern qint64 movieToImagesTotalSeconds;

// The worker: runs ffmpeg on the main thread's event loop, reads its
// progress, passes a stop on as "q" (then kills the process after the
// grace period) and reports how the run ended.
class MovieToImagesFFmpegEngine : public QObject {
    Q_OBJECT
public:
    explicit MovieToImagesFFmpegEngine(Job job, QObject* parent = nullptr);
    ~MovieToImagesFFmpegEngine() override;

    bool isReady = false;  // ended well, not stopped
    bool hasError = false; // ffmpeg failed (not after a stop)
    bool stopped = false;

    void start();
    void requestStop();
    bool isRunning() const { return running_; }
    void setStopGracePeriod(int msecs) { graceMs_ = msecs; }

signals:
    void ended();

private:
    void finish(bool ok, const QString& why);
    // Runs ffmpeg once the source is looked at.
    void run(const QString& ffmpeg, const QString& line);
    // The row's stage while the look at the source waits on its folder.
    std::optional<QString> m_stageBeforeLook;

    const Job job_;
    const BatchItemPtr item_;
    std::unique_ptr<platform::ProcessRunner> runner_;
    qint64 lastProgress_ = 0;
    bool running_ = false;
    int graceMs_ = 10000;
};

// The controller of one movie-to-images job.
class MovieToImagesMainEngine : public JobController, public std::enable_shared_from_this<MovieToImagesMainEngine> {
    Q_OBJECT
public:
    explicit MovieToImagesMainEngine(Job job, QObject* parent = nullptr);
    ~MovieToImagesMainEngine() override;

    // Starts the worker and the 250 ms timer.
    void Initialize();
    void begin() override { Initialize(); }
    // The user's stop: "q" to ffmpeg at once; the job ends when the
    // process has ended.
    void requestStop(StopCause cause = StopCause::User) override;
    bool hasEnded() const override { return ended_; }
    bool isRunning() const { return ffmpeg != nullptr; }
    MovieToImagesFFmpegEngine* worker() const { return ffmpeg.get(); }

    // After a finished run: what it wrote where (WrittenImagesMessage).
    const QString& report() const { return report_; }
    // True once finished() has been emitted: the report of a finished run
    // is counted beside the window after the job has ended.
    bool hasTold() const { return told_; }

signals:
    void progress(qint64 maximum, double value);
    // The job is over: `ok` for a finished run, `stopped` after a stop.
    void finished(bool ok, bool stopped);

private:
    void TimerAction();

    const BatchItemPtr item_;
    std::unique_ptr<MovieToImagesFFmpegEngine> ffmpeg;
    QTimer* mTimer = nullptr;
    QDateTime startedAt_;
    QString report_;
    bool ended_ = false;
    bool told_ = false;
};

// Queues the movie-to-images job of the item: the options of the choices,
// the images' own name beside the item's output (the item keeps its own
// output file) and the line, kept as the item's plan and the job's; false
// with *error when it cannot start (the item busy, choices that cannot be
// run).
bool startMovieToImages(const BatchItemPtr& item, const mti::Choices& choices, QString* error);
// The same for the window, which never waits on a folder: the images' name
// is picked beside it, and `answered` runs on `context`'s thread once the
// job is queued (an empty error) or refused (its reason; at once for
// choices that cannot be run); `held` runs past the look's bound with the
// path the pick waits on. Nothing runs once `context` is gone.
void startMovieToImagesBeside(const BatchItemPtr& item, const mti::Choices& choices, QObject* context,
                              const std::function<void(const QString& error)>& answered,
                              const std::function<void(const QString& heldOn)>& held);

} // namespace kestrova
