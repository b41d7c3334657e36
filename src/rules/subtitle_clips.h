#pragma once

// Subtitle streams made byte by byte (ffmpeg makes no subtitle pictures from
// text): each holds one event at each of `starts`, shown for `seconds`; the
// pictures are a white 32x8 box at 40,40 of a 160x120 frame.

#include <QByteArray>
#include <QString>

#include <vector>

namespace kestrova {

struct SubtitleEvents {
    std::vector<double> starts;
    double seconds = 0.5;
};

QByteArray subRipText(const SubtitleEvents& events);
QByteArray webVttText(const SubtitleEvents& events);
// <stem>.idx and <stem>.sub.
bool writeVobSub(const QString& stem, const SubtitleEvents& events);
// A .sup stream: a display set at each event, and the one that clears it.
QByteArray pgsStream(const SubtitleEvents& events);

} // namespace kestrova
