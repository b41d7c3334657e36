// The RealMedia and AVS containers' rules: the same standard-definition
// video defaults for each of their codecs, one audio offer for all.

#include "rules/audio_steps.h"
#include "rules/rule_controls.h"
#include "rules/rule_lists.h"
#include "rules/rule_sets.h"

namespace kestrova {

namespace {

using namespace ctl;
using T = std::string_view;

constexpr T RealMediaExtensions[] = {".rm"};
constexpr T RealMediaVideoCodecs[] = {"PassThru", "RV20", "RV10"};
constexpr T AVSExtensions[] = {".cavs"};
constexpr T AVSVideoCodecs[] = {"PassThru", "AVS"};

// Counted from zero, row 6 of ResolutionsSD is "720x576 (PAL)", row 5 of VideoBitrates7500 is
// "7500" and row 2 of DVDFrameRates is "25fps PAL", so a row put into one of those lists ahead of
// these moves the default. AVSVideo places its own step by naming the pixel format step below;
// change both together.
constexpr RuleStep RealMediaVideo[] = {
    fill(VideoResolution, rows::ResolutionsSD, 6),
    fill(VideoBitrateManual, rows::VideoBitrates7500, 5),
    fill(VideoFPS, rows::DVDFrameRates, 2),
    value(VideoCRF, -1),
    value(VideoQVideo, -1),
    check(Convert_AdvancedLoop, false),
    select(Convert_AdvancedTrellis, 0),
    check(Convert_AdvancedCopyTimestamp, true),
    select(VideoMotionEstimation, 0),
    select(VideoBitRatePreset, 5),
    select(Convert_VideoPixFormat, 3),
};
// RealMedia's, with no video tag forced.
constexpr auto AVSVideo = edited(RealMediaVideo, {after(select(Convert_VideoPixFormat, 3), text(VideoFOURCC, ""))});

// "PassThru" is offered but has no branch: applyVideoRules then runs no codec steps and still
// returns Applied.
constexpr CodecBranch RealMediaVideoBranches[] = {{"RV20", RealMediaVideo}, {"RV10", RealMediaVideo}};
constexpr CodecBranch AVSVideoBranches[] = {{"AVS", AVSVideo}};

constexpr T RealMediaAudioCodecs[] = {"PassThru", "AC3", "RA_144"};
constexpr T AVSAudioCodecs[] = {"PassThru", "AAC", "AC3"};

constexpr auto RealMediaAudio =
    steps::audio({.codecs = RealMediaAudioCodecs, .sampleRates = rows::SampleRates, .enableBitrate = true});
constexpr auto AVSAudio =
    steps::audio({.codecs = AVSAudioCodecs, .sampleRates = rows::SampleRates, .enableBitrate = true});

// "PassThru" is left out here too, but audio rules have a fallback: it is in RealMediaVideoCodecs,
// so applyAudioRules gives it the "RV20" branch.
constexpr CodecBranch RealMediaAudioBranches[] = {{"RV20", RealMediaAudio}, {"RV10", RealMediaAudio}};

// Here "PassThru" has an entry of its own, so both offered codecs are found at the first lookup.
constexpr CodecBranch AVSAudioBranches[] = {{"PassThru", AVSAudio}, {"AVS", AVSAudio}};

} // namespace

const VideoRuleSet RealMediaVideoRules{"ApplyRealMediaVideoRules", RealMediaExtensions, RealMediaVideoCodecs,
                                       RealMediaVideoBranches};
// The pointer to the video rules supplies the offered codecs; without it applyAudioRules would not
// try "RV20".
const AudioRuleSet RealMediaAudioRules{"ApplyRealMediaAudioRules", RealMediaAudioBranches, &RealMediaVideoRules,
                                       "RV20"};
const VideoRuleSet AVSVideoRules{"ApplyAVSVideoRules", AVSExtensions, AVSVideoCodecs, AVSVideoBranches};
const AudioRuleSet AVSAudioRules{"ApplyAVSAudioRules", AVSAudioBranches, &AVSVideoRules, "AVS"};

} // namespace kestrova
