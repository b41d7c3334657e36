#pragma once

// Codec branches that several containers share step for step.

#include "rules/rule_controls.h"
#include "rules/rule_lists.h"
#include "rules/rule_steps.h"

namespace kestrova::steps {

using namespace ctl;

// A codec with no settings of its own (the stream copy, HAP) under a
// container whose other codecs write their FOURCC tag: a tag an earlier
// codec left ("XVID") emptied, as ffmpeg refuses it on another codec.
inline constexpr RuleStep NoTagSteps[] = {
    text(VideoFOURCC, ""),
};

// The lists at their usual rows, no quality target, neutral advanced values
// and the pixel format the window shows kept.
inline constexpr RuleStep KeepPixelFormatSteps[] = {
    fill(VideoResolution, rows::Resolutions, 1),
    fill(VideoBitrateManual, rows::VideoBitrates, 3),
    fill(VideoFPS, rows::FrameRates, 0),
    value(VideoCRF, -1),
    value(VideoQVideo, -1),
    check(Convert_AdvancedLoop, false),
    select(Convert_AdvancedTrellis, 0),
    select(VideoMotionEstimation, 0),
    select(VideoBFrames, 0),
    select(VideoBitRatePreset, 5),
    text(VideoFOURCC, ""),
};

// ProRes (MOV, MKV). The manual bitrate out of use: emptied and disabled
// under "Manual", then "High Quality".
inline constexpr RuleStep ProresSteps[] = {
    fill(VideoResolution, rows::Resolutions, 1),
    value(VideoCRF, -1),
    value(VideoQVideo, -1),
    select(VideoBitRatePreset, 0),
    text(VideoBitrateManual, ""),
    removeRows(VideoBitrateManual),
    enable(VideoBitrateManual, false),
    select(VideoBitRatePreset, 5),
    fill(VideoFPS, rows::FrameRates, 0),
    select(Convert_AdvancedTrellis, 0),
    text(VideoGOPSize, "Auto"),
    value(VideoKeyintMin, 0),
    text(VideoRCLookAhead, "Auto"),
    select(VideoMotionEstimation, 0),
    select(VideoBFrames, 0),
    select(VideoBitRatePreset, 5),
    check(Convert_AdvancedLoop, false),
    select(Convert_VideoPixFormat, 6),
    text(VideoFOURCC, ""),
};

// H.265 tagged hvc1 (MOV, MPEG TS).
inline constexpr RuleStep H265Steps[] = {
    fill(VideoResolution, rows::Resolutions, 1),
    fill(VideoBitrateManual, rows::VideoBitrates, 3),
    fill(VideoFPS, rows::FrameRates, 0),
    value(VideoCRF, 25),
    select(Convert_AdvancedTrellis, 1),
    text(VideoGOPSize, "Auto"),
    value(VideoKeyintMin, 0),
    check(Convert_AdvancedGOPAutoSet, true),
    text(VideoRCLookAhead, "Auto"),
    value(Convert_AdvancedQcompress, 60),
    select(VideoMotionEstimation, 7),
    select(Convert_VideoPixFormat, 3),
    check(Convert_AdvancedLoop, false),
    select(VideoBitRatePreset, 5),
    value(VideoX265EMRange, 57),
    select(VideoX265ME, 1),
    select(VideoX265SUBME, 2),
    select(VideoBFrames, 6),
    select(Videox265Preset, 4),
    text(VideoFOURCC, "hvc1"),
};

// MPEG-2 video (MOV, MP4).
inline constexpr RuleStep Mpeg2VideoSteps[] = {
    fill(VideoResolution, rows::Resolutions, 1),
    fill(VideoBitrateManual, rows::VideoBitrates, 4),
    fill(VideoFPS, rows::BroadcastFrameRates, 0),
    value(VideoCRF, -1),
    value(VideoQVideo, -1),
    check(Convert_AdvancedLoop, false),
    select(Convert_AdvancedTrellis, 0),
    check(Convert_AdvancedCopyTimestamp, true),
    select(VideoMotionEstimation, 0),
    select(VideoBFrames, 0),
    select(VideoBitRatePreset, 5),
    text(VideoFOURCC, ""),
};

// MPEG-4 part 2 (MOV, MP4).
inline constexpr RuleStep Mpeg4Steps[] = {
    fill(VideoResolution, rows::Resolutions, 1),
    fill(VideoBitrateManual, rows::VideoBitrates, 3),
    fill(VideoFPS, rows::FrameRates, 0),
    value(VideoCRF, -1),
    value(VideoQVideo, -1),
    check(Convert_AdvancedLoop, false),
    select(Convert_AdvancedTrellis, 0),
    select(VideoMotionEstimation, 0),
    select(VideoBFrames, 0),
    select(VideoBitRatePreset, 5),
    select(VideoDirectPrediction, 0),
    text(VideoFOURCC, ""),
};

// AV1 (MP4, WEBM).
inline constexpr RuleStep Av1Steps[] = {
    fill(VideoResolution, rows::Resolutions, 1),
    fill(VideoBitrateManual, rows::VideoBitrates, 3),
    fill(VideoFPS, rows::FrameRates, 0),
    value(VideoCRF, 50),
    select(Convert_AdvancedGOPAutoMultiplier, 2),
    check(Convert_AdvancedLoop, false),
    select(Convert_AdvancedTrellis, 0),
    select(VideoMotionEstimation, 0),
    select(VideoBFrames, 0),
    select(VideoBitRatePreset, 5),
    text(VideoFOURCC, ""),
};

} // namespace kestrova::steps
