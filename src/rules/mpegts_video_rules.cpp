// The MPEG transport stream container's video rules.

#include "rules/common_steps.h"
#include "rules/rule_controls.h"
#include "rules/rule_lists.h"
#include "rules/rule_sets.h"

namespace kestrova {

namespace {

using namespace ctl;
using T = std::string_view;

constexpr T Extensions[] = {".ts"};
constexpr T VideoCodecs[] = {"PassThru", "MPEG1VIDEO", "MPEG2VIDEO", "MPEG4", "H264", "H264RGB", "H265"};

// A copied H.264 or HEVC stream needs its start codes in the transport
// stream.
constexpr RuleStep PassThru[] = {check(Convert_H264Bitstream, true)};

constexpr RuleStep MPEG2VIDEO[] = {
    fill(VideoResolution, rows::Resolutions, 1),
    fill(VideoBitrateManual, rows::VideoBitrates, 4),
    fill(VideoFPS, rows::BroadcastFrameRates, 0),
    value(VideoCRF, -1),
    value(VideoQVideo, -1),
    check(Convert_AdvancedLoop, false),
    select(Convert_AdvancedTrellis, 0),
    select(VideoMotionEstimation, 0),
    check(Convert_H264Bitstream, false),
    select(VideoBFrames, 0),
    select(VideoBitRatePreset, 5),
    text(VideoFOURCC, ""),
};
constexpr RuleStep MPEG1VIDEO[] = {
    fill(VideoResolution, rows::Resolutions, 1),
    fill(VideoBitrateManual, rows::VideoBitrates, 3),
    fill(VideoFPS, rows::BroadcastFrameRates, 0),
    value(VideoCRF, -1),
    value(VideoQVideo, -1),
    check(Convert_AdvancedLoop, false),
    select(Convert_AdvancedTrellis, 0),
    check(Convert_AdvancedCopyTimestamp, true),
    select(VideoMotionEstimation, 0),
    check(Convert_H264Bitstream, false),
    select(VideoBFrames, 0),
    select(VideoBitRatePreset, 5),
    text(VideoFOURCC, ""),
};
constexpr RuleStep H264[] = {
    fill(VideoResolution, rows::Resolutions, 1),
    fill(VideoBitrateManual, rows::VideoBitrates, 3),
    fill(VideoFPS, rows::FrameRates, 0),
    value(VideoCRF, 20),
    select(Convert_AdvancedTrellis, 1),
    text(VideoGOPSize, "Auto"),
    value(VideoKeyintMin, 0),
    value(Convert_AdvancedQcompress, 50),
    check(Convert_AdvancedGOPAutoSet, true),
    text(VideoRCLookAhead, "Auto"),
    select(VideoMotionEstimation, 7),
    select(VideoBitRatePreset, 5),
    check(Videox264ForceConstantFPS, true),
    select(VideoBFrames, 5),
    text(VideoFOURCC, ""),
};
constexpr RuleStep H264RGB[] = {
    fill(VideoResolution, rows::Resolutions, 1),
    fill(VideoBitrateManual, rows::VideoBitrates, 3),
    fill(VideoFPS, rows::FrameRates, 0),
    value(VideoCRF, 20),
    select(Convert_AdvancedTrellis, 1),
    text(VideoGOPSize, "Auto"),
    value(VideoKeyintMin, 0),
    value(Convert_AdvancedQcompress, 50),
    check(Convert_AdvancedGOPAutoSet, true),
    text(VideoRCLookAhead, "Auto"),
    select(VideoMotionEstimation, 7),
    select(Convert_VideoPixFormat, 10),
    select(VideoBitRatePreset, 5),
    select(VideoBFrames, 5),
    text(VideoFOURCC, ""),
};

constexpr CodecBranch VideoBranches[] = {
    {"Passthru", PassThru},     {"MPEG2VIDEO", MPEG2VIDEO},
    {"MPEG1VIDEO", MPEG1VIDEO}, {"H264", H264},
    {"H264RGB", H264RGB},       {"MPEG4", steps::KeepPixelFormatSteps},
    {"H265", steps::H265Steps},
};

} // namespace

const VideoRuleSet MPEGTSVideoRules{"ApplyMPEGTSVideoRules", Extensions, VideoCodecs, VideoBranches};

} // namespace kestrova
