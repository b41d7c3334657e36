#pragma once

// The highest frame rate of a source whose frames' times vary (a phone's
// clip that goes from 24 to 30 fps as the light changes, a screen
// recording). Its header does not tell it: Matroska states the first
// frames' duration ("24 fps" for the whole clip), MP4 the average and a
// guess of the base rate ("26.89 fps, 120 tbr"). A constant-rate output
// of such a source keeps every frame only at the highest rate; at a lower
// one ffmpeg drops the frames that fall between. The rate is read from the
// times of the first video stream's packets, which ffmpeg lists without
// decoding (its framecrc output of a stream copy).

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kestrova {

// Whether the probe's report of a source leaves its highest rate untold:
// a Matroska, WebM or FLV file, a video stream whose average rate and base rate
// differ, or one that states no average rate.
bool mayVaryFrameRate(const QString& probeText, const QString& videoStreamLine);
// ffmpeg's arguments that list the first video stream's packets.
QStringList frameRateScanArguments(const QString& path);
// The highest rate of the packets listed, over a few frames at a time:
// a common rate where it is within half a percent of one (the higher of
// two the times' ticks cannot tell apart, which drops no frame); nullopt
// when fewer than a few frames are listed.
std::optional<double> highestFrameRate(const QString& framecrcOutput);
// The average rate of the packets listed, first to last, a common rate
// where it is within half a percent of one; nullopt as above.
std::optional<double> averageFrameRate(const QString& framecrcOutput);
// The same of pictures shown at `times` (seconds, in order, each once),
// stamped in ticks of `tick` seconds.
std::optional<double> highestFrameRate(const std::vector<double>& times, double tick);
std::optional<double> averageFrameRate(const std::vector<double>& times, double tick);
// The times of the first and the last picture of the packets listed, in
// seconds on the source's time line as ffmpeg counts it (from the file's
// start time: a picture that starts after a sound on negative stamps, or
// on a clock that starts late, starts after 0): what the pictures span,
// whatever their header says of their rate or length. nullopt when none
// is listed.
struct PictureTimesSpan {
    double first = 0;
    double last = 0;
};
std::optional<PictureTimesSpan> pictureTimesSpan(const QString& framecrcOutput);
// The times of every picture of the packets listed, in seconds on that
// time line, in the order they are shown, each once.
std::vector<double> pictureTimes(const QString& framecrcOutput);
// Whether the times of the packets listed step back where the pictures
// are shown in turn (two recordings joined, the second's clock set a
// second behind the first's): a picture shown at or before the one shown
// ahead of it, beyond the few a decoder puts in order. ffmpeg drops such
// pictures where the output keeps each picture's time.
bool timesStepBack(const QString& framecrcOutput);
// Whether a packet listed that is marked to be dropped (framecrc's "F="
// flags with the discard bit, which ffmpeg's mov reader sets on the
// packets an edit list leaves out) comes after the first picture shown:
// an edit list that cuts out a part of the middle or the end. A trim of the
// start drops the pictures before its first shown one only (those decoded
// from the key frame before it), which ffmpeg's copy leaves out too.
bool editListCuts(const QString& framecrcOutput);
// Whether the source is a bare stream of sound frames (ADTS AAC, MP3), each
// with a header of its own that may give another rate than the first's.
bool mayChangeSoundRate(const QString& probeText);
// ffmpeg's arguments that decode the first sound stream to nothing, telling
// (at the verbose level) each rate its frames come at as its graph is set
// up for it.
QStringList soundRateScanArguments(const QString& path);
// The rates that run's report tells, in turn ("[graph_0_in_0_0 @ …]
// tb:1/44100 samplefmt:fltp samplerate:44100 …", a line for the first
// frames and one for each change); empty where it tells one rate only.
std::vector<int> decodedSoundRates(const QString& verboseReport);
// How long that run's sound plays: the samples its end tells it wrote
// ("Output stream #0:0 (audio): 271 frames encoded (264704 samples)"), all
// made `rate` Hz (the first frames', to which ffmpeg makes the later ones),
// in seconds; nullopt where it tells none.
std::optional<double> decodedSoundSeconds(const QString& verboseReport, int rate);
// Whether a video stream's report line states its average rate ("26.89
// fps"), not only ffmpeg's guess of its base rate ("120 tbr", which a clip
// of 24 then 30 fps in Matroska gets).
bool statesAverageFrameRate(const QString& videoStreamLine);

} // namespace kestrova
