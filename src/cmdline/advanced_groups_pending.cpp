#include "cmdline/advanced_options.h"

// Not built yet: the option groups of the advanced piece in this file.
// Each keeps its place in the order of BuildAdvancedOptions and writes
// nothing, so the encoders run with their defaults for these settings.

namespace kestrova {

void AppendDecoderOptions(AdvancedContext&) {}
void AppendBitstreamFilters(AdvancedContext&) {}
void AppendDemuxerFlags(AdvancedContext&) {}
void AppendHardwareEncoderOptions(AdvancedContext&) {}
void AppendProfessionalCodecOptions(AdvancedContext&) {}
void AppendX265BlockEntries(AdvancedContext&) {}
void AppendX265ReferenceEntries(AdvancedContext&) {}
void AppendX265HdrEntries(AdvancedContext&) {}
void AppendX265LastEntries(AdvancedContext&) {}
void AppendFieldOrderAndDct(AdvancedContext&) {}
void AppendCoderMotionAndComparison(AdvancedContext&) {}
void AppendColourTags(AdvancedContext&) {}
void AppendGifOptions(AdvancedContext&) {}
void AppendVpxOptions(AdvancedContext&) {}
void AppendQuantiserCurve(AdvancedContext&) {}
void AppendBFramesAndReferences(AdvancedContext&) {}
void AppendCodecFlagLists(AdvancedContext&) {}
void AppendScalerFlags(AdvancedContext&) {}
void AppendPredictionAndDecision(AdvancedContext&) {}
void AppendSceneChangeAndGop(AdvancedContext&) {}
void AppendMpegTsMuxerOptions(AdvancedContext&) {}
void AppendSwitchesAndTimestamps(AdvancedContext&) {}
void AppendSegmenting(AdvancedContext&) {}
void AppendFfv1AndThreading(AdvancedContext&) {}
void AppendAv1Options(AdvancedContext&) {}

} // namespace kestrova
