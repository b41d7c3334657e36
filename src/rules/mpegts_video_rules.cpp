// The MPEG transport stream container's video rules.

#include "rules/codec_steps.h"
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
constexpr RuleStep PassThru[] = {
    check(Convert_H264Bitstream, true),
};

// The box is cleared explicitly because the steps for a copied stream tick it; without this step
// the tick could remain after a change to MPEG-2.
constexpr auto MPEG2VIDEO = edited(steps::Mpeg2VideoSteps,
                                   {without(check(Convert_AdvancedCopyTimestamp, true)),
                                    after(select(VideoMotionEstimation, 0), check(Convert_H264Bitstream, false))});

// The rate list is swapped in place for the broadcast rates, and the bitstream box is cleared as
// for MPEG-2.
constexpr auto MPEG1VIDEO =
    edited(steps::Mpeg1VideoSteps,
           {replace(fill(VideoFPS, rows::MPEG1FrameRates, 0), fill(VideoFPS, rows::BroadcastFrameRates, 0)),
            after(select(VideoMotionEstimation, 0), check(Convert_H264Bitstream, false))});

// With the shared pixel format step removed, row 3 is not selected for this container. The
// constant frame rate box is ticked right after the preset.
constexpr auto H264 = edited(steps::H264Steps,
                             {without(select(Convert_VideoPixFormat, 3)),
                              after(select(VideoBitRatePreset, 5), check(Videox264ForceConstantFPS, true))});

// H264RGB, MPEG4 and H265 use the shared steps unedited, so a change to those steps shows here
// directly.
constexpr CodecBranch VideoBranches[] = {
    {"Passthru", PassThru},           {"MPEG2VIDEO", MPEG2VIDEO},   {"MPEG1VIDEO", MPEG1VIDEO}, {"H264", H264},
    {"H264RGB", steps::H264RgbSteps}, {"MPEG4", steps::Mpeg4Steps}, {"H265", steps::H265Steps},
};

} // namespace

// The audio rules of this container point at this object, so it needs the external linkage that
// its declaration in the header gives it.
const VideoRuleSet MPEGTSVideoRules{"ApplyMPEGTSVideoRules", Extensions, VideoCodecs, VideoBranches};

} // namespace kestrova
