/*
 * Holds the pieces of one command line as module-wide variables, together with the reset that
 * empties them. The reset has to run before any part builder writes a piece, since the values
 * otherwise carry over from the preceding build.
 */
#include "cmdline/command_line_pieces.h"

#include "cmdline/source_time.h"

namespace kestrova {

String InputOptionsPiece;
String SeekPiece;
String ExtraInputsPiece;
String DurationPiece;
String TargetPiece;
String VideoCodecPiece;
String HardburnSubtitleFilter;
String ImageSubtitleBurnPiece;
String SeparateAudioOutputsPiece;
String FramePackSecondInput;
Boolean AudioFilterDidMapping = false;
Boolean DropStreamMapping = false;
Boolean VideoPassthru = false;

String VideoSizePart;
String VideoAspectPart;
String AspectOverridePiece;
String VideoSourceRatePart;
Boolean VideoQualityMode = false;

void ResetCommandLinePieces()
{
    ExtraInputsPiece.clear();
    HardburnSubtitleFilter.clear();
    ImageSubtitleBurnPiece.clear();
    AudioFilterDidMapping = false;
    DurationPiece.clear();
    SeekPiece.clear();
    TargetPiece.clear();
    VideoCodecPiece.clear();
    InputOptionsPiece.clear();
    VideoPassthru = false;
    SeparateAudioOutputsPiece.clear();
    DropStreamMapping = false;
    FramePackSecondInput.clear();
    VideoSizePart.clear();
    VideoAspectPart.clear();
    AspectOverridePiece.clear();
    VideoSourceRatePart.clear();
    VideoQualityMode = false;
    // The source timecodes are not among the variables above, yet they belong to one build too, so
    // they are dropped with the pieces.
    ResetSourceTimecodes();
}

} // namespace kestrova
