#pragma once

#include "cmdline/common/command_line_build.h"
#include "records/records_fwd.h"

#include <QStringList>

namespace kestrova {

// The advanced piece of the build's item: the option groups of the item's
// advanced settings in their fixed order. Appends decoder-side options to
// InputOptionsPiece. Empty for an item without a video record or with the
// video codec "rawvideo". When the video is copied (VideoPassthru), what
// the groups up to the quantiser group wrote is discarded.
QString BuildAdvancedOptions(CommandLineBuild& build);

// The palette filters of an animated GIF that keeps its colours and
// transparency, and the option that the GIF options write for them; when the
// item has video filters as well, the assembler puts those at the head of
// this graph.
inline constexpr const char* GifPaletteFilters = "split [a][b];[a] palettegen [p];[b][p] paletteuse";
QString GifPaletteGraphOption();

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
void AppendDecoderOptions(AdvancedContext& c); // to InputOptionsPiece
void AppendBitstreamFilters(AdvancedContext& c);
void AppendDemuxerFlags(AdvancedContext& c); // to InputOptionsPiece
void AppendHardwareEncoderOptions(AdvancedContext& c);
void AppendProfessionalCodecOptions(AdvancedContext& c); // ProRes, DNxHR, HAP, CineForm
void AppendX264Options(AdvancedContext& c);
void AppendX265Options(AdvancedContext& c);
void AppendX265BlockEntries(AdvancedContext& c);     // block size, motion search, quantiser
void AppendX265ReferenceEntries(AdvancedContext& c); // references, frame types, mode decision
void AppendX265LastEntries(AdvancedContext& c);      // loop filter, keyframe interval
void AppendX265HdrEntries(AdvancedContext& c);       // HDR, mastering display, light level
void AppendFieldOrderAndDct(AdvancedContext& c);
void AppendCoderMotionAndComparison(AdvancedContext& c);
void AppendColourTags(AdvancedContext& c);
void AppendGifOptions(AdvancedContext& c);
void AppendVpxOptions(AdvancedContext& c);
void AppendQuantiserCurve(AdvancedContext& c);
void AppendBFramesAndReferences(AdvancedContext& c);
void AppendCodecFlagLists(AdvancedContext& c);
void AppendScalerFlags(AdvancedContext& c);
void AppendPredictionAndDecision(AdvancedContext& c);
void AppendSceneChangeAndGop(AdvancedContext& c);
void AppendQuantiserLimits(AdvancedContext& c); // ends with the passthru reset
void AppendMpegTsMuxerOptions(AdvancedContext& c);
void AppendSwitchesAndTimestamps(AdvancedContext& c);
void AppendSegmenting(AdvancedContext& c);
void AppendFfv1AndThreading(AdvancedContext& c);
void AppendAv1Options(AdvancedContext& c);
void AppendThreadCount(AdvancedContext& c);

} // namespace kestrova
