#pragma once

// The measuring side of the analysis passes that run before an encode:
// the ffmpeg arguments of each measurement, the reading of its console
// output, and the texts the measured values become in the command lines.
// Nothing here starts a process; FFmpegEngine runs them.

#include "records/line_plan.h"
#include "records/records_fwd.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace kestrova::engine {

// ---- Filter search --------------------------------------------------------

// Index of the first filter record whose filterType is `type` (letter case
// ignored), -1 when there is none; with `loudNormDualPassOnly` only records
// whose LoudNormMode is 1 count.
qsizetype findFilter(const BatchItem& item, QStringView type, bool loudNormDualPassOnly = false);

// ---- Measuring through the line's own chain ------------------------------

enum class MeasuredStream { Audio, Video };

// The arguments of a measurement of what a filter of the line receives: the
// line's inputs with their input options (the trim's seek among them), its
// stream choice (-map) and the trim's output side (-ss, -t, -to), and its
// chain of that kind (-af or -vf) up to the filter holding `marker`, with
// that filter replaced by `measure(filter text)`; the other kind of stream
// and subtitles are left out and the result goes to the null muxer.
// `leadingInputOptions` go in front of the line's arguments (the black frame
// trim). None when the line holds no such chain with the marker, or when the
// chain before the marker still holds another marker (a value not measured
// yet): the caller then measures the source.
std::optional<QStringList> chainMeasureArguments(const QStringList& lineArgs, MeasuredStream stream, QStringView marker,
                                                 const std::function<QString(const QString& filter)>& measure,
                                                 const QStringList& leadingInputOptions = {});

// The order in which the passes measuring one kind of chain run, so that
// each measures its filter's input with the values in front of it already
// measured: indices into `markers`, sorted by where the line's chain of that
// kind (the first -af or -vf holding one) holds each; the markers it does
// not hold follow in their given order.
std::vector<qsizetype> markersInChainOrder(const QStringList& lineArgs, MeasuredStream stream,
                                           const std::vector<QStringView>& markers);

// ---- Black frames ---------------------------------------------------------

// One minute of frames at the probed frame rate, to the nearest whole number.
qint64 framesPerMinute(const QString& videoFps);
QStringList blackStartArguments(const QString& source, const QString& videoFps);
// Five seconds before the end (not limited below).
qint64 blackEndSeek(const QString& playTime);
QStringList blackEndArguments(const QString& source, qint64 seek);
// The value after the first "black_end:" up to the next blank; 0 without one.
double readBlackEnd(const QString& output);
// The value after the first "black_start:" up to the next blank; 0 without
// one (found false).
double readBlackStart(const QString& output, bool* found = nullptr);

struct BlackFrameOptions {
    QString ss; // " -ss <seconds>" or empty
    QString t;  // " -t <seconds>" or empty
};
// The options for a mode (0 both ends, 1 start, 2 end) and the measured
// start end S and end start E (0: nothing found).
BlackFrameOptions blackFrameOptions(qint64 mode, double start, double end);
// The plan of a line the black-frame options `ss` and `t` go in front of,
// with the span they cut: the line's own seek comes after them and is the
// one ffmpeg takes, and its length and theirs end the span at the nearer.
// Where they move the span, the pictures its ends were named for are no
// longer its ends: none are named.
void takeBlackFrameTrim(PlannedOutput& planned, const QString& ss, const QString& t);

// ---- EBU R128 -------------------------------------------------------------

QStringList ebur128Arguments(const QString& source);
// The loudness target of a row (0..4: -14, -16, -18, -23, -24 LUFS; 0 otherwise).
double ebur128Target(qint64 row);
// The integrated loudness of ebur128's summary ("Integrated loudness:" then
// "I:"); without a summary, the running integrated value of the last
// per-frame line; 0 when neither is there.
double readIntegratedLoudness(const QString& output);
// "volume=<target - measured>dB".
QString ebur128VolumeFilter(qint64 row, double measured);

// ---- Loudness normalisation (dual pass) ------------------------------------

QStringList loudnormArguments(const QString& source, const QString& i, const QString& tp, const QString& lra);
// The target texts of a filter record: LoudNormI / 10, LoudNormTP / 10,
// LoudNormLRA / 10 as decimal text.
QString tenthsText(qint64 tenths);

// The five measured values, read chunk by chunk.
class LoudnormReader {
public:
    // Takes one chunk: a label it holds replaces that value's raw text.
    void feed(const QString& chunk);
    // ":measured_I=...:measured_LRA=...:measured_TP=...:measured_thresh=...:offset=...".
    // A value that is not a plain number (digits with an optional sign and
    // decimals, or inf) is left empty, so no other text reaches the line.
    QString result() const;
    QString value(int index) const; // 0..4 in the order of the result

private:
    QString raw_[5];
};

// ---- Crop detection --------------------------------------------------------

// The detection run of `crop` on the first minute of the source.
QStringList cropDetectArguments(const QString& source, const BatchItem& item, const CropDetection& crop);
// The last "crop=" of the output up to the next "frame=" (or the end), with
// every "-" removed; empty when there is no "crop=".
QString readDetectedCrop(const QString& output);
// The nearest of the 23 standard picture ratios (4/3 for anything below,
// not a number or infinite).
double RoundDetectedAspectRatio(double ratio);
struct ScaledSize {
    qint64 width = 0;
    qint64 height = 0;
};
// The output size for a crop width, a modulus and a ratio: the first of
// W0, W0 - M, ... (99 candidates, none below 1) whose height W / c is a
// multiple of M, even, and gives the ratio exactly; else W0 x trunc(W0 / c).
ScaledSize modulusSearch(qint64 startWidth, qint64 modulus, double ratio);
// The crop filter text for the detected text (the marker's replacement),
// as `crop` asks for it.
QString buildCropFilter(const QString& detected, const BatchItem& item, const CropDetection& crop);

// ---- Audio peak normalisation ---------------------------------------------

QStringList volumeDetectArguments(const QString& source);
// The peak of a chunk's "max_volume: " (the number in the 10 characters
// after it), none when the chunk holds no such text.
std::optional<double> readMaxVolume(const QString& chunk);
// " -af volume=<gain>dB" for the headroom H (the negated peak, 0 when none
// was read) and the target row T; empty when no gain applies.
QString audioNormalisationFilter(double headroom, qint64 target);
// Puts the filter into one line: the marker removed, and the filter in
// front of the line's existing audio filter chain, or in the marker's place
// when the line has none.
void applyAudioNormalisation(QString& line, const QString& filter);

// ---- Video stabilisation ----------------------------------------------------

// "=shakiness=8:...:" with the options that differ from vidstabdetect's
// defaults, "=" when none does.
QString vidStabOptions(const FilterObject& filter);
QStringList vidStabDetectArguments(const QString& source, const FilterObject& filter, const QString& dataFile);

} // namespace kestrova::engine
