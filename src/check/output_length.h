#pragma once

// Whether an encode wrote all of its source. ffmpeg ends with 0 when its
// input ends early: a download cut off, a copy that stopped, a card pulled
// out mid-write. The container's header still gives the whole length, so
// the row shows 00:00:10.00 while ffmpeg reads 2.9 s and writes a short
// file. The job compares what its encode wrote (the length of the output
// file, or else the time of ffmpeg's last status line) with what its plan
// asks of the source: its whole length, or the span the plan cuts, at the
// speed the plan's filters give it.

#include "check/stream_lengths.h"
#include "records/line_plan.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace kestrova::engine {

// The video filter that closes the jumps of a transport stream's clock (a
// recorder across a clock change, two recordings joined): each frame
// follows the one before by the step between their timestamps, and a step
// of more than 10 s either way (where the transport stream reader starts a
// new stretch, and ffmpeg corrects its input's offset), or one back or to
// the same time (a camera's second recording stamped before the first's
// end), by one frame's length. ffmpeg's own correction keys on the
// decoding times, while the first picture after a jump may carry the new
// clock in its presentation time only; that one picture then lies a
// minute ahead and every later one is dropped as going back in time; and
// an output that keeps each picture's time drops every picture stamped
// before the one ahead of it. After this filter the picture goes on, every
// picture kept, and the output lasts what the stretches of the source
// cover.
QString clockJumpsClosedFilter();

// The audio filter that moves a sound's start by `scale` (2 at half
// speed) and keeps its samples' times after it: a tempo changes how long
// a sound lasts and leaves where it starts. The length of the sound it
// passes is kept.
QString soundStartAtSpeedFilter(double scale);

// A duration as ffmpeg reads it: "[-][HH:]MM:SS[.m...]" or a number of
// seconds with an optional "s", "ms" or "us". nullopt for anything else.
std::optional<double> ffmpegDurationSeconds(const QString& text);

// The time of ffmpeg's status line ("... time=00:00:03.11 bitrate=..."):
// nullopt for "time=N/A" (nothing written yet) and a negative start.
std::optional<double> statusLineSeconds(const QString& statusLine);

// What a setpts (`kind` Video) or asetpts (Audio) of `expression` makes of
// a second of its stream: 2 for "2.0*PTS", 0.25 for "PTS/4", 1 for one
// that only moves the timestamps (and for a sound's start moved with the
// speed, soundStartAtSpeedFilter); nullopt for any other. The filter
// builders hand it back beside the filter they write.
std::optional<double> ptsExpressionScale(const QString& expression, StreamKind kind);

// What a job's output should last: its seconds, and whether the line cuts
// the source (a seek or a length).
struct ExpectedLength {
    double seconds = 0;
    bool trimmed = false; // seek or duration options cut the source
};

// The seconds a job's output should last when its source lasts
// `sourceSeconds`: the span its plan cuts of it (from the plan's start, of
// its length, to the source's end where the plan cuts none), at the speed
// the plan's filters give the stream of `kind` (without, the output's
// length, which the filters must then change alike for picture and sound).
// nullopt when it cannot be told: the plan does not tell its line's span
// (a line edited by hand), the source's length is unknown, or the line
// ends or retimes its output by what the span does not tell (-shortest,
// filters that drop time or change the speed by what they do not tell).
std::optional<ExpectedLength> plannedLength(const PlannedOutput& plan, double sourceSeconds,
                                            std::optional<StreamKind> kind = std::nullopt);

// The length in ffmpeg's report of its first input ("Duration: 00:00:02.62,
// start: ..."), as a probe of an output file prints it; nullopt for
// "N/A", a report without one, or a length ffmpeg only guessed.
std::optional<double> reportedDuration(const QString& report);

// True when ffmpeg's messages say the input's length is only a guess
// ("Estimating duration from bitrate"): nothing to compare with then.
bool lengthIsEstimated(const QString& messages);

// Whether `produced` seconds fall short of `expected` by more than the
// rounding of a last frame or an encoder's priming: 0.5 s and 2 %.
bool fallsShort(double produced, double expected);

// The failure reason of an output that falls short of the expected length
// by more than 0.5 s and more than 2 %: "The output is 2.9 s of the
// source's 10.0 s; the source seems damaged or cut" (the trimmed span in
// place of the source's length when the line trims). Empty when the output
// is long enough.
QString shortOutputReason(double produced, const ExpectedLength& expected);

// A stream of picture or sound of an output that comes from a stream of the
// source, for the length check.
struct JudgedStream {
    StreamKind kind = StreamKind::Video;
    // What the line leaves of the source stream: of its own length when
    // the source's file states it (ownLength), else of the source's whole
    // length.
    ExpectedLength expected;
    bool ownLength = false;
    std::optional<double> produced; // the output stream's own length
};

// What falls short in an output (by more than 0.5 s and more than 2 %):
// each short stream ("video 6.0 s of 10.0 s", "audio 2.0 s of the trimmed
// 5.0 s") when every stream's two lengths are known; else the output's
// whole length `outputSeconds` against the longest expected ("The output
// is 2.9 s of the source's 10.0 s"). Empty when nothing falls short or
// nothing can be told.
QStringList shortStreamFacts(const std::vector<JudgedStream>& streams, std::optional<double> outputSeconds);

// "24 decode errors at 00:00:05", "1 read error and 3 decode errors at
// 00:01:10"; "… between 00:00:01 and 00:00:04" where only the span the first
// error came in is known; no place when neither is.
QString sourceErrorsFact(int readErrors, int decodeErrors, std::optional<double> atSeconds,
                         std::optional<std::pair<double, double>> betweenSeconds = std::nullopt);
// The reason a damaged source's job gives: the facts, then "the source
// seems damaged or cut" when a length fell short, else "the source seems
// damaged" ("24 decode errors at 00:00:05; the source seems damaged").
QString damagedSourceReason(const QStringList& facts, bool fellShort);

} // namespace kestrova::engine
