#pragma once

// Whether an encode wrote all of its source. ffmpeg ends with 0 when its
// input ends early: a download cut off, a copy that stopped, a card pulled
// out mid-write. The container's header still gives the whole length, so
// the row shows 00:00:10.00 while ffmpeg reads 2.9 s and writes a short
// file. The job compares what its encode wrote (the length of the output
// file, or else the time of ffmpeg's last status line) with what the line
// asks of the source: its whole length, or the span its seek and duration
// options leave.

#include <QString>
#include <QStringList>

#include <optional>

namespace kestrova::engine {

// A duration as ffmpeg reads it: "[-][HH:]MM:SS[.m...]" or a number of
// seconds with an optional "s", "ms" or "us". nullopt for anything else.
std::optional<double> ffmpegDurationSeconds(const QString& text);

// The seconds the output of `arguments` should last when `source` (a path
// given to "-i") lasts `sourceSeconds`: the source's length, less what the
// seek and duration options of that input and of the output cut away.
// nullopt when it cannot be told: the source is not an input of the line,
// its length is unknown, or the line limits or retimes its output by other
// means (frame counts, a size limit, -shortest, filters that change the
// speed or drop time).
struct ExpectedLength {
    double seconds = 0;
    bool trimmed = false; // seek or duration options cut the source
};
std::optional<ExpectedLength> expectedOutputLength(const QStringList& arguments, const QString& source,
                                                   double sourceSeconds);

// The length in ffmpeg's report of its first input ("Duration: 00:00:02.62,
// start: ..."), as a probe of an output file prints it; nullopt for
// "N/A", a report without one, or a length ffmpeg only guessed.
std::optional<double> reportedDuration(const QString& report);

// The first of ffmpeg's messages that tells of a damaged or cut input
// ("File ended prematurely", "partial file", "Invalid data found when
// processing input", a decode error), trimmed; empty when there is none.
QString damagedInputSign(const QString& messages);

// True when ffmpeg's messages say the input's length is only a guess
// ("Estimating duration from bitrate"): nothing to compare with then.
bool lengthIsEstimated(const QString& messages);

// The failure reason of an output that falls short of the expected length
// by more than 0.5 s and more than 2 %: "The output is 2.9 s of the
// source's 10.0 s; the source seems damaged or cut" (the trimmed span in
// place of the source's length when the line trims). Empty when the output
// is long enough.
QString shortOutputReason(double produced, const ExpectedLength& expected);

} // namespace kestrova::engine
