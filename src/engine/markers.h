#pragma once

// Markers that the command-line builders leave in an item's argument lines
// and the engine replaces before the run, and the safe way of putting a
// text in their place.
//
// A line is a command text (platform/command_text.h). A marker may stand
// outside double quotes or inside a quoted part; replaceFirstMarker() keeps
// the argument structure either way: the replacement is a command-text
// fragment written as for an unquoted place (it may hold quoted parts of its
// own); inside quotes it is turned into the literal text its arguments spell
// and escaped for the quoted context.

#include <QString>
#include <QStringView>

namespace kestrova::engine {

// The EBU R128 gain: replaced by "volume=<gain>dB" in the main line, removed
// from the first-pass line.
inline constexpr char16_t MarkerLUFS[] = u"***LUFS***";
// The dual-pass loudnorm values: follows the loudnorm options directly;
// replaced by ":measured_I=...:offset=..." in the main line, removed from
// the first-pass line.
inline constexpr char16_t MarkerLoudnorm[] = u"***LOUDNORM***";
// The automatic crop filter, in the video filter piece of all three lines.
inline constexpr char16_t MarkerDetectedCropSize[] = u"***detectedcropsize***";
// The peak-normalisation volume filter: ends the audio codec piece (after a
// blank) of the main and first-pass lines.
inline constexpr char16_t MarkerDetectedAudioNormalisation[] = u"***detectedaudionormalisation***";
// The source input of a DVD line (" -i " and the source), put in by the DVD job.
inline constexpr char16_t MarkerInputFile[] = u"***inputfileString***";
// The sound of a DVD line's title: the map of the source's audio stream, or
// of the silent track that stands in for it (" -map N:a:0 -shortest"), put
// in by the DVD job for each title.
inline constexpr char16_t MarkerDiscAudioMap[] = u"***discaudiomap***";
// After a DVD line's inputs: the silent track's input for a title without
// sound, nothing for one with sound.
inline constexpr char16_t MarkerDiscSilence[] = u"***discsilence***";
// The motion data file of the stabilisation filter: stands where
// vidstabtransform's "input=" value goes (as the whole value, e.g.
// "vidstabtransform=input=***vidstabdatafile***:smoothing=10"). The engine
// gives every job its own file in the private work folder and puts its
// path there, escaped for ffmpeg's filter syntax, in all three lines.
inline constexpr char16_t MarkerVidStabDataFile[] = u"***vidstabdatafile***";

// True when position `pos` of a command text lies inside a double-quoted
// part (under the splitting rule of platform/command_text.h).
bool isInsideQuotes(const QString& text, qsizetype pos);

// First occurrence of `needle` outside double quotes, letter case ignored;
// -1 when there is none.
qsizetype findOutsideQuotes(const QString& text, QStringView needle, qsizetype from = 0);

// Replaces the first occurrence of `marker` (letter case ignored) by
// `fragment`; returns false when the line holds no marker.
bool replaceFirstMarker(QString& line, QStringView marker, const QString& fragment);
// The same for every occurrence; returns how many were replaced.
int replaceAllMarkers(QString& line, QStringView marker, const QString& fragment);

// A value escaped for one option of one filter in an ffmpeg filter graph
// (both escaping levels: the option value, then the graph text), so that
// ":", ",", ";", "[", "]", "'" and "\" reach the filter as they stand.
QString escapeFilterValue(const QString& value);

} // namespace kestrova::engine
