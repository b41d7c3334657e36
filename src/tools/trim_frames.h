#pragma once

// The arithmetic of the trim and preview range sliders and the ffmpeg runs
// that grab their frames: the end frames of a trim range, the ten frames of
// an item's film strip and the preview's start thumbnail.

#include "records/records_fwd.h"

#include <QString>
#include <QStringList>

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
QStringList trimFrameArguments(const QString& seek, const QString& source, const QString& target);

// ---- The film strip: ten frames of 120 x 80 drawn 80 pixels apart into
// an 800 x 60 picture ----
inline constexpr int StripFrames = 10;
inline constexpr int StripWidth = 800;
inline constexpr int StripHeight = 60;
inline constexpr int StripCellWidth = StripWidth / StripFrames;
// Seconds between the frames: the whole seconds of the play time / 10.
qint64 stripStep(const QString& playTime);
QStringList stripFrameArguments(qint64 seconds, const QString& source, const QString& target);

// ---- The preview window's start thumbnail (100 x 60) ----
QStringList previewThumbnailArguments(const QString& startHMS, const QString& source, const QString& target);

} // namespace kestrova
