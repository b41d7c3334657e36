#pragma once

#include "cmdline/common/command_line_build.h"
#include "records/records_fwd.h"

#include <QStringList>

namespace kestrova {

// The advanced piece of the build's item: the option groups of the item's
// advanced settings in their fixed order. Appends decoder-side options to
// InputOptionsPiece. Empty for an item without a video record or with the
// video codec "rawvideo". When the video is copied (VideoPassthru), what
// the groups up to the quantiser group wrote is discarded. The encoder
// options of the piece are written for the picture (" -threads:v",
// " -qmin:v"); those of the muxer and the file stay as they are.
QString BuildAdvancedOptions(CommandLineBuild& build);

// The palette filters of an animated GIF that keeps its colours and
// transparency, and the option that the GIF options write for them; when the
// item has video filters as well, the assembler puts those at the head of
// this graph.
inline constexpr const char* GifPaletteFilters = "split [a][b];[a] palettegen [p];[b][p] paletteuse";
QString gifPaletteGraphOption();

// What the option groups share during one build of the advanced piece.
struct AdvancedContext {
    CommandLineBuild& build;
    const BatchItem& item; // build.item
    const AdvancedObject& advanced;
    const VideoObject& video; // the first video record
    QString piece;            // the advanced piece
    QStringList x265Params;   // entries "name=value", joined by ":" when written
};

// The groups, in the order BuildAdvancedOptions runs them.
void appendDecoderOptions(AdvancedContext& c); // to InputOptionsPiece
void appendBitstreamFilters(AdvancedContext& c);
void appendDemuxerFlags(AdvancedContext& c); // to InputOptionsPiece
void appendHardwareEncoderOptions(AdvancedContext& c);
void appendProfessionalCodecOptions(AdvancedContext& c); // ProRes, DNxHR, HAP, CineForm
void appendX264Options(AdvancedContext& c);
void appendX265Options(AdvancedContext& c);
void appendX265BlockEntries(AdvancedContext& c);     // block size, motion search, quantiser
void appendX265ReferenceEntries(AdvancedContext& c); // references, frame types, mode decision
void appendX265LastEntries(AdvancedContext& c);      // loop filter, keyframe interval
void appendX265HdrEntries(AdvancedContext& c);       // HDR, mastering display, light level
void appendFieldOrderAndDct(AdvancedContext& c);
void appendCoderMotionAndComparison(AdvancedContext& c);
void appendColourTags(AdvancedContext& c);
void appendGifOptions(AdvancedContext& c);
void appendVpxOptions(AdvancedContext& c);
void appendQuantiserCurve(AdvancedContext& c);
void appendBFramesAndReferences(AdvancedContext& c);
void appendCodecFlagLists(AdvancedContext& c);
void appendScalerFlags(AdvancedContext& c);
void appendPredictionAndDecision(AdvancedContext& c);
void appendSceneChangeAndGop(AdvancedContext& c);
void appendQuantiserLimits(AdvancedContext& c); // ends with the passthru reset
void appendMpegTsMuxerOptions(AdvancedContext& c);
void appendSwitchesAndTimestamps(AdvancedContext& c);
void appendSegmenting(AdvancedContext& c);
void appendFfv1AndThreading(AdvancedContext& c);
void appendAv1Options(AdvancedContext& c);
void appendThreadCount(AdvancedContext& c);
// The threads the line gives the encoder of the video codec `codec` (the
// preferences' choice of cores); 0 where it writes none and ffmpeg picks.
int writtenThreadCount(const QString& codec);

} // namespace kestrova
