// The 3GP container's rules.

#include "rules/audio_steps.h"
#include "rules/codec_steps.h"
#include "rules/rule_controls.h"
#include "rules/rule_lists.h"
#include "rules/rule_sets.h"

namespace kestrova {

namespace {

using namespace ctl;
using T = std::string_view;
using steps::AudioAdvanced;

constexpr T Extensions[] = {".3gp", ".3g2"};
// PassThru is offered beside the two coded choices but has no entry in VideoBranches or
// AudioBranches, so a codec that is to bring steps of its own needs adding in both tables as well
// as here.
constexpr T VideoCodecs[] = {"PassThru", "H264", "MPEG4"};

// Each edit spells out the shared step it targets, value included, so a change to that step in
// steps::H264Steps has to be repeated here. The GOP size, minimum keyframe interval and lookahead
// get 240, 23 and 40 in place of Auto, 0 and Auto.
constexpr auto H264 =
    edited(steps::H264Steps,
           {replace(fill(VideoResolution, rows::Resolutions, 1), fill(VideoResolution, rows::ResolutionsNo8K, 1)),
            replace(text(VideoGOPSize, "Auto"), text(VideoGOPSize, "240")),
            replace(value(VideoKeyintMin, 0), value(VideoKeyintMin, 23)), without(value(Convert_AdvancedQcompress, 50)),
            without(check(Convert_AdvancedGOPAutoSet, true)),
            replace(text(VideoRCLookAhead, "Auto"), text(VideoRCLookAhead, "40")),
            without(select(VideoBitRatePreset, 5)), without(select(VideoBFrames, 5)), without(text(VideoFOURCC, ""))});

constexpr auto MPEG4 =
    edited(steps::Mpeg4Steps,
           {replace(fill(VideoResolution, rows::Resolutions, 1), fill(VideoResolution, rows::ResolutionsNo8K, 1)),
            without(select(VideoBFrames, 0)), without(select(VideoBitRatePreset, 5)), without(text(VideoFOURCC, ""))});

constexpr CodecBranch VideoBranches[] = {
    {"H264", H264},
    {"MPEG4", MPEG4},
};

constexpr T AudioCodecs[] = {"PassThru", "AAC"};

// Picked by the video codec, not the audio one: codecs and rates match AudioMPEG4's, but
// enableBitrate keeps its default here.
constexpr auto AudioH264 =
    steps::audio({.codecs = AudioCodecs, .sampleRates = rows::SampleRates, .advanced = AudioAdvanced::LoopOff});
constexpr auto AudioMPEG4 = steps::audio({.codecs = AudioCodecs,
                                          .sampleRates = rows::SampleRates,
                                          .enableBitrate = true,
                                          .advanced = AudioAdvanced::MotionEstimationEPZS});

constexpr CodecBranch AudioBranches[] = {{"H264", AudioH264}, {"MPEG4", AudioMPEG4}};

} // namespace

const VideoRuleSet ThreeGPVideoRules{"Apply3GPVideoRules", Extensions, VideoCodecs, VideoBranches};
// Holds the address of the video set, which therefore has to be declared above it.
const AudioRuleSet ThreeGPAudioRules{"Apply3GPAudioRules", AudioBranches, &ThreeGPVideoRules, "H264"};

} // namespace kestrova
