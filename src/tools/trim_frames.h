#pragma once

// The arithmetic of the trim and preview range sliders and the ffmpeg runs
// that grab their frames: the end frames of a trim range, the ten frames of
// an item's film strip and the preview's start thumbnail.

#include "records/records_fwd.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace kestrova {

// ---- Points and times of a slider track `trackWidth` pixels wide that stands
// for `totalSeconds`. No track or no duration is no range: every point and
// every time is 0 then. ----
double pointOfSeconds(double seconds, double totalSeconds, qint64 trackWidth);
double secondsOfPoint(double point, qint64 trackWidth, double totalSeconds);
// The whole second at or before a time. A time that came back from a point
// may lie a hair below the second it was made from (29 s of 100 s on 797
// pixels comes back as 28.999999999999996): it counts as that second.
qint64 wholeSecondsOf(double seconds);

// The duration of a play time text "hh:mm:ss.xx" with its fraction.
double playTimeSeconds(const QString& playTime);

// The highest frame number a time field takes for a frame rate text: the
// rate rounded half up, less one ("25 FPS" gives 24, "" gives -1).
qint64 maxFramesForRate(const QString& videoFps);

// ---- Trim preview frames ----
// The part of a second of a frame number ("12" at "25" gives ".48"); ".00"
// for no frame or one that gives no fraction. A rate below 1 counts as 1000.
QString previewFrameFraction(const QString& frameText, const QString& videoFps);
// The seek of the start frame: the start time rebuilt from its numbers
// ("HH:MM:SS") and the start frame's fraction.
QString trimStartSeek(const QString& start, const QString& startFrame, const QString& videoFps);
// The seek of the end frame: the seconds of start and length with the stop
// frame's fraction ("90.00"), held at least one frame before the end of the
// source (a grab at the very end writes nothing).
QString trimEndSeek(const QString& start, const QString& length, const QString& stopFrame, const QString& videoFps,
                    const QString& playTime);
// The frame height of the trim preview.
inline constexpr int TrimFrameHeight = 430;
// The grab of the picture at `seek`, ffmpeg seeking `back` seconds before it
// (never before the start) and decoding from there up to it; `back` 0 seeks
// to the picture itself. Each grab names the first picture it decoded
// (firstDecodedPictureSeconds).
QStringList trimFrameArguments(const QString& seek, const QString& source, const QString& target, double back = 0);
// The seconds of a seek text: "HH:MM:SS.xx" or plain seconds ("90.48").
double seekSeconds(const QString& seek);

// ---- A picture at its marker, decoded from the key frame before it ----
// ffmpeg's seek in some sources (a transport or a program stream) lands
// between their key frames: its decode then starts at the next key frame,
// whose picture comes after the marker (or none comes, past the last key
// frame). A grab that decoded its first picture after the marker, or none,
// is made again from further back, at last from the start.
//
// The time of the first picture a grab decoded (a key frame), counted from
// where its seek landed; nullopt when it decoded none.
std::optional<double> firstDecodedPictureSeconds(const QString& output);
// How far before `marker` the next grab seeks, after one that sought `back`
// before it and decoded its first picture at `first`; nullopt when that grab
// holds the picture at the marker, or nothing further back can help (it
// sought from the start, or decoded from a key frame before the marker and
// still wrote nothing: the marker lies past the source's last picture).
std::optional<double> furtherBack(double marker, double back, const std::optional<double>& first);

// Grabs the picture at `marker` seconds as above, one ffmpeg run after the
// other on the main thread's event loop (platform::AsyncRun), each built by
// `arguments` for its `back`, the first `firstBack` before the marker (what
// the source's last grab needed: its key frames lie as far apart again),
// each bounded by `timeoutMs` of the processor time it spends (a run that
// waits its turn on a busy machine is let end); `done` gets the picture the
// last run wrote (null when it wrote none), from memory. The target, which
// may lie in a folder that does not answer, is removed before each run and
// read and removed at the end, beside the window. Dropping the grab ends it
// without `done`.
class MarkerPictureGrab : public QObject {
public:
    using Arguments = std::function<QStringList(double back)>;
    MarkerPictureGrab(QString program, double marker, Arguments arguments, QString target, int timeoutMs,
                      std::function<void(const QImage& picture)> done, double firstBack = 0);
    ~MarkerPictureGrab() override;
    // How many runs it took (the tests), and how far back its last one
    // sought.
    int runs() const { return m_runs; }
    double back() const { return m_back; }

private:
    void run(double back);
    void launch(double back);

    QString m_program;
    double m_marker = 0;
    Arguments m_arguments;
    QString m_target;
    int m_timeoutMs = 0;
    std::function<void(const QImage&)> m_done;
    std::unique_ptr<QObject> m_run;
    int m_runs = 0;
    double m_back = 0;
};

// ---- The film strip: ten frames of 120 x 80 drawn 80 pixels apart into
// an 800 x 60 picture ----
inline constexpr int StripFrames = 10;
inline constexpr int StripWidth = 800;
inline constexpr int StripHeight = 60;
inline constexpr int StripCellWidth = StripWidth / StripFrames;
// Seconds between the frames: the whole seconds of the play time / 10.
qint64 stripStep(const QString& playTime);
QStringList stripFrameArguments(qint64 seconds, const QString& source, const QString& target, double back = 0);

// ---- The preview window's start thumbnail (100 x 60) ----
QStringList previewThumbnailArguments(const QString& startHMS, const QString& source, const QString& target);

} // namespace kestrova
