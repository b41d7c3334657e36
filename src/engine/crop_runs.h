#pragma once

// The crop tools of the Cropping page: ffmpeg's crop detection over the
// start of a source, the crop edges it gives for a crop mode, and a preview
// frame of the crop. Each run is an asynchronous process run on the main
// thread (platform::AsyncRun); the page's window only starts them and shows
// what they deliver.

#include "platform/process_runner.h"
#include "records/records_fwd.h"

#include <QImage>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace kestrova::crop {

// Longest time a crop run may take before it is stopped.
inline constexpr int kRunLimitMs = 60000;

// The nearest of sixteen standard picture ratios (1.2 ... 4); a ratio above
// 1.26 and below 4/3 gives 4/3, the earlier entry wins a tie, and a ratio
// that is not a finite number gives 1.2.
double RoundAspectRatio(double ratio);

// A rectangle ffmpeg's cropdetect reported ("crop=W:H:X:Y").
struct CropRect {
    qint64 width = 0;
    qint64 height = 0;
    qint64 x = 0;
    qint64 y = 0;
    // A report of black input (crop=-318:-238:...) or none at all holds no
    // picture to crop to.
    bool usable() const { return width > 0 && height > 0; }
};
// The rectangle of a report as readDetectedCrop() gives it: the fields
// split at ":", "crop=" dropped from the first, each read as the number it
// begins with. A report with a "-" in its width or height (black input,
// whose minus signs readDetectedCrop() drops) or none gives an unusable
// rectangle.
CropRect readCropRect(const QString& output);

// The source frame: VideoResolution ("320x240", the "x" of either case) and
// the sample aspect ratio between "SAR" and "DAR" of VideoSARDAR (1 when it
// holds none that is usable).
struct SourceFrame {
    qint64 width = 0;
    qint64 height = 0;
    double sar = 1.0;
};
SourceFrame sourceFrame(const QString& resolution, const QString& sarDar);
// The frame width in the crop's units: scaled to square pixels or not.
qint64 frameWidth(const SourceFrame& frame, bool squarePixels);

// ffmpeg's arguments for a crop detection over the first ten seconds
// (ten times the frame rate's frames) of `source`.
QStringList detectionArguments(const QString& source, bool squarePixels, qint64 threshold, qint64 reset,
                               const QString& videoFps);

// The four edges to cut for a detected rectangle and a crop mode (the rows
// of the page's crop type: 0 fitted to a standard ratio and the modulus, 1
// and any unknown mode symmetric by the wider margins, 2 to 4 the detected
// margins as they are).
struct CropEdges {
    qint64 left = 0;
    qint64 right = 0;
    qint64 top = 0;
    qint64 bottom = 0;
    friend bool operator==(const CropEdges&, const CropEdges&) = default;
};
CropEdges edgesForMode(const CropRect& detected, qint64 frameWidth, qint64 frameHeight, qint64 mode, qint64 modulus);

// What the Cropping page shows when a preview is asked for.
struct PreviewChoices {
    int squareRow = 0; // 0 "Auto": scaled to square pixels first
    int cropRow = 0;   // the crop type's row, -1 none
    QString left = {}, right = {}, top = {}, bottom = {};
    friend bool operator==(const PreviewChoices&, const PreviewChoices&) = default;
};
// Whether the crop type needs a crop detection first ("Auto", "Auto with
// preserving optical centre", "Manual").
bool previewNeedsDetection(int cropRow);
// The preview's filter chain (one argument): square pixels, the crop of
// the crop type, the crop to the detected standard ratio, then 400 pixels
// wide. Without a usable detection the automatic types crop nothing and
// "Manual" only its typed edges.
QString previewFilter(const PreviewChoices& choices, const CropRect& detected, const SourceFrame& frame);
QStringList previewArguments(const QString& source, const QString& filter, const QString& picture);

// One crop detection: `done` gets the last reported rectangle (unusable
// when the run failed or reported none) on a later turn of the event loop.
// Destroying the run before stops its process; `done` may release the run
// only through deleteLater().
class DetectionRun : public QObject {
public:
    using Done = std::function<void(const CropRect& detected)>;
    DetectionRun(const QString& ffmpeg, const QStringList& arguments, Done done);
    ~DetectionRun() override;

private:
    std::unique_ptr<platform::AsyncRun> m_run;
};

// A preview frame of the crop: a detection first when the crop type needs
// one, then the frame at 1 second through the preview's filter chain into
// a picture in a folder of its own under the per-user folder. `done` gets
// the picture, a null one when a run failed (ffmpeg's exit status, or no
// picture written). Destroying the job stops its run and removes its
// folder; `done` may release the job only through deleteLater().
class PreviewJob : public QObject {
    Q_OBJECT
public:
    struct Input {
        QString ffmpeg;
        QString source;
        PreviewChoices choices;
        SourceFrame frame;
        qint64 threshold = 36;
        qint64 reset = 0;
        QString videoFps;
    };
    using Done = std::function<void(const QImage& picture)>;

    PreviewJob(Input input, Done done);
    ~PreviewJob() override;

    const Input& input() const { return m_input; }
    // The arguments of every run started so far.
    const QList<QStringList>& runs() const { return m_runs; }

private:
    void render(const CropRect& detected);
    void finish(const QImage& picture);

    Input m_input;
    Done m_done;
    QList<QStringList> m_runs;
    std::unique_ptr<DetectionRun> m_detection;
    std::unique_ptr<platform::AsyncRun> m_render;
    std::unique_ptr<QTemporaryDir> m_folder;
};

} // namespace kestrova::crop
