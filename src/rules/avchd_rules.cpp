// The AVCHD container's rules.

#include "rules/rule_controls.h"
#include "rules/rule_lists.h"
#include "rules/rule_sets.h"

namespace kestrova {

namespace {

using namespace ctl;
using T = std::string_view;

constexpr T Extensions[] = {".m2ts", ".mts"};
constexpr T VideoCodecs[] = {"PassThru", "H264", "MPEG2VIDEO"};

constexpr RuleStep MPEG2VIDEO[] = {
    fill(VideoResolution, rows::Resolutions, 1),
    fill(VideoBitrateManual, rows::VideoBitrates, 4),
    fill(VideoFPS, rows::BroadcastFrameRates24, 0),
    value(VideoCRF, -1),
    check(Convert_AdvancedLoop, false),
    select(Convert_AdvancedTrellis, 0),
    select(VideoMotionEstimation, 0),
    select(VideoBFrames, 0),
    select(VideoBitRatePreset, 5),
};
constexpr RuleStep H264[] = {
    fill(VideoResolution, rows::Resolutions, 1),
    fill(VideoBitrateManual, rows::VideoBitrates, 3),
    fill(VideoFPS, rows::FrameRates, 0),
    value(VideoCRF, 20),
    select(Convert_AdvancedTrellis, 1),
    text(VideoGOPSize, "Auto"),
    value(Convert_AdvancedQcompress, 50),
    value(VideoKeyintMin, 0),
    check(Convert_AdvancedGOPAutoSet, true),
    text(VideoRCLookAhead, "40"),
    select(VideoMotionEstimation, 7),
    select(Convert_VideoPixFormat, 3),
    select(VideoBitRatePreset, 5),
    select(VideoBFrames, 5),
    text(VideoFOURCC, ""),
};

constexpr CodecBranch VideoBranches[] = {{"MPEG2VIDEO", MPEG2VIDEO}, {"H264", H264}};

constexpr T AudioCodecs[] = {"PassThru", "AC3", "AAC", "PCM_S16LE", "PCM_S24LE", "PCM_S32LE", "PCM_S64LE"};

constexpr RuleStep AudioMPEG2[] = {
    select(Convert_AudioSync, 1),
    storedCodec(Convert_AudioCodec, AudioCodecs, 1),
    fill(Convert_AudioSampleRate, rows::SampleRatesHigh, 0),
    fill(Convert_AudioBitrate, rows::AudioBitrates, 0),
    enable(Convert_AudioBitrate, true),
    fill(Convert_AudioChannels, rows::Channels, 0),
};
constexpr RuleStep AudioH264[] = {
    select(Convert_AudioSync, 1),
    check(Convert_AdvancedLoop, false),
    storedCodec(Convert_AudioCodec, AudioCodecs, 1),
    fill(Convert_AudioSampleRate, rows::SampleRatesHigh, 0),
    fill(Convert_AudioBitrate, rows::AudioBitrates, 0),
    fill(Convert_AudioChannels, rows::Channels, 0),
};

constexpr CodecBranch AudioBranches[] = {{"PassThru", AudioMPEG2}, {"MPEG2VIDEO", AudioMPEG2}, {"H264", AudioH264}};

} // namespace

const VideoRuleSet AVCHDVideoRules{"ApplyAVCHDVideoRules", Extensions, VideoCodecs, VideoBranches};
const AudioRuleSet AVCHDAudioRules{"ApplyAVCHDAudioRules", AudioBranches, &AVCHDVideoRules, "MPEG2VIDEO"};

} // namespace kestrova
