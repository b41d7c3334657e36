// The 3GP container's rules.

#include "rules/rule_controls.h"
#include "rules/rule_lists.h"
#include "rules/rule_sets.h"

namespace kestrova {

namespace {

using namespace ctl;
using T = std::string_view;

constexpr T Extensions[] = {".3gp", ".3g2"};
constexpr T VideoCodecs[] = {"PassThru", "H264", "MPEG4"};

constexpr RuleStep H264[] = {
    fill(VideoResolution, rows::ResolutionsNo8K, 1),
    fill(VideoBitrateManual, rows::VideoBitrates, 3),
    fill(VideoFPS, rows::FrameRates, 0),
    value(VideoCRF, 20),
    select(Convert_AdvancedTrellis, 1),
    text(VideoGOPSize, "240"),
    value(VideoKeyintMin, 23),
    text(VideoRCLookAhead, "40"),
    select(VideoMotionEstimation, 7),
    select(Convert_VideoPixFormat, 3),
};
constexpr RuleStep MPEG4[] = {
    fill(VideoResolution, rows::ResolutionsNo8K, 1),
    fill(VideoBitrateManual, rows::VideoBitrates, 3),
    fill(VideoFPS, rows::FrameRates, 0),
    value(VideoCRF, -1),
    value(VideoQVideo, -1),
    check(Convert_AdvancedLoop, false),
    select(Convert_AdvancedTrellis, 0),
    select(VideoMotionEstimation, 0),
};

constexpr CodecBranch VideoBranches[] = {{"H264", H264}, {"MPEG4", MPEG4}};

constexpr T AudioCodecs[] = {"PassThru", "AAC"};

constexpr RuleStep AudioH264[] = {
    select(Convert_AudioSync, 1),
    check(Convert_AdvancedLoop, false),
    storedCodec(Convert_AudioCodec, AudioCodecs, 1),
    fill(Convert_AudioSampleRate, rows::SampleRates, 0),
    fill(Convert_AudioBitrate, rows::AudioBitrates, 0),
    fill(Convert_AudioChannels, rows::Channels, 0),
};
constexpr RuleStep AudioMPEG4[] = {
    select(Convert_AudioSync, 1),
    select(VideoMotionEstimation, 0),
    storedCodec(Convert_AudioCodec, AudioCodecs, 1),
    fill(Convert_AudioSampleRate, rows::SampleRates, 0),
    fill(Convert_AudioBitrate, rows::AudioBitrates, 0),
    enable(Convert_AudioBitrate, true),
    fill(Convert_AudioChannels, rows::Channels, 0),
};

constexpr CodecBranch AudioBranches[] = {{"H264", AudioH264}, {"MPEG4", AudioMPEG4}};

} // namespace

const VideoRuleSet ThreeGPVideoRules{"Apply3GPVideoRules", Extensions, VideoCodecs, VideoBranches};
const AudioRuleSet ThreeGPAudioRules{"Apply3GPAudioRules", AudioBranches, &ThreeGPVideoRules, "H264"};

} // namespace kestrova
