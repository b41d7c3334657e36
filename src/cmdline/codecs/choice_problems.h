#pragma once

// The pieces of the encoder checks (encoder_checks.h) beside the video
// encoder's own: the mends of the checks that name a setting only, the
// nearest pixel format, and the checks of the audio encoders and of the
// streams a container carries.

#include "cmdline/codecs/encoder_checks.h"

namespace kestrova {

// The problem of a check that names its setting by label ("x265 Min CU
// size"): with the field and the mend of the label's row in the mend
// table, or without either for a label the table does not hold.
ChoiceProblem problemOfLabel(const BatchItem& item, const char* label, const QString& refused, const QString& message);

// Of `formats` (ffmpeg's names), the one nearest to `format`: the same kind
// of pixels (YUV, RGB, grey), then the chroma and depth kept or raised the
// least, the alpha plane kept; ties go to the encoder's earlier format.
QString nearestPixelFormat(const QString& format, const QStringList& formats);

// The name a row's note gives the encoder of a video codec row ("ProRes",
// "libx264").
QString encoderDisplayName(const QString& codec, const QString& encoder);

// The audio encoders' problems: profiles, coder methods and encoders this
// ffmpeg lacks, sample rates, bitrates and channels a codec does not take.
void collectAudioChoiceProblems(const BatchItem& item, std::vector<ChoiceProblem>& problems);
// The rates typed for an output (bitrates, rate limits, buffers, a muxer's
// rate) past what ffmpeg holds, and a target size no bitrate fills
// (rate_choice_problems.cpp).
void collectRateChoiceProblems(const BatchItem& item, std::vector<ChoiceProblem>& problems);
// The kbit/s a typed rate limit or buffer asks for as the line writes it
// (a unit letter k, M or G read as ffmpeg reads it); nullopt for "Auto",
// nothing or no number.
std::optional<double> typedRateKbps(const QString& text);
// Whether the item has a target size, whose bitrate the line writes in
// place of the video record's own.
bool setsTargetSize(const BatchItem& item);
// The codecs a container cannot carry.
void collectStreamChoiceProblems(const BatchItem& item, std::vector<ChoiceProblem>& problems);
// The soft subtitle streams of the source a container cannot carry, as it
// is or converted (subtitle_choice_problems.cpp).
void collectSubtitleChoiceProblems(const BatchItem& item, std::vector<ChoiceProblem>& problems);

} // namespace kestrova
