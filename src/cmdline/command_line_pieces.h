#pragma once

// The pieces of the command line being built.
//
// They are module state, not members of one builder, for two reasons: the
// assembler and every part builder (video, stream mapping, audio, general,
// advanced, metadata, container, subtitles, audio and video filters,
// trimming) hand them to each other within one build (the video codec
// builder writes the size and aspect it chose, the filter builders take them
// over, the advanced builder asks whether the rate was a quality value, the
// subtitle overlay scales to the size); and the crop preview of the video
// filter window reads and edits VideoCodecPiece between builds. Every piece
// is cleared at the start of a build (ResetCommandLinePieces), so nothing of
// one item reaches another item's line; after a build they hold that
// build's values until the next one. Main thread only, one build at a time.
//
// Every text piece is empty or holds whole options, each preceded by one
// blank, so that pieces join by plain concatenation. Two exceptions:
// HardburnSubtitleFilter holds one element of a video filter chain, and
// FramePackSecondInput holds a bare file path.

#include "records/records.h"

namespace kestrova {

extern String InputOptionsPiece;         // input-side options before the source input
extern String SeekPiece;                 // " -ss " and a time, before the source input
extern String ExtraInputsPiece;          // further inputs right after the source input
extern String DurationPiece;             // " -t " and a time, last before the output
extern String TargetPiece;               // " -target <kind>", ahead of the audio and video options
extern String VideoCodecPiece;           // the video codec options
extern String HardburnSubtitleFilter;    // the subtitles filter element (no option name)
extern String ImageSubtitleBurnPiece;    // a whole " -filter_complex" overlay with its " -map [out]"
extern String SeparateAudioOutputsPiece; // extra outputs of audio streams saved separately
extern String FramePackSecondInput;      // bare path of the FramePack second input
extern Boolean AudioFilterDidMapping;    // the audio filter graph maps the streams itself
extern Boolean DropStreamMapping;        // another piece maps the streams itself
extern Boolean VideoPassthru;            // the video stream is copied

extern String VideoSizePart;       // " -s WxH" as written into this build's video piece
extern String VideoAspectPart;     // " -aspect R" as written into this build's video piece
extern String AspectOverridePiece; // the aspect the video filters ask for
extern String VideoSourceRatePart; // " -r R" when the video piece writes the source's own rate
extern Boolean VideoQualityMode;   // this build's video rate is a quality value

// The reset at the start of a build.
void ResetCommandLinePieces();

} // namespace kestrova
