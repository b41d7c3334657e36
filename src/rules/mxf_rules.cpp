// The MXF container's rules.

#include "rules/rule_controls.h"
#include "rules/rule_lists.h"
#include "rules/rule_sets.h"

namespace kestrova {

namespace {

using namespace ctl;
using T = std::string_view;

constexpr T Extensions[] = {".mxf"};
constexpr T VideoCodecs[] = {"PassThru", "MPEG2VIDEO", "DNxHD", "JPEG2000"};

constexpr RuleStep MPEG2VIDEO[] = {
    fill(VideoResolution, rows::Resolutions, 1),
    fill(VideoBitrateManual, rows::VideoBitrates, 4),
    fill(VideoFPS, rows::BroadcastFrameRates, 0),
    value(VideoCRF, -1),
    value(VideoQVideo, -1),
    check(Convert_AdvancedLoop, false),
    select(Convert_AdvancedTrellis, 0),
    select(VideoMotionEstimation, 0),
    select(VideoBitRatePreset, 0),
    check(Convert_VideoForceCBR, true),
    select(Convert_VideoPixFormat, 0),
    select(VideoBFrames, 0),
    select(VideoBitRatePreset, 5),
    text(VideoFOURCC, ""),
};
constexpr RuleStep DNxHD[] = {
    fill(VideoResolution, rows::DNxHDResolutions, 1),
    value(VideoCRF, -1),
    value(VideoQVideo, -1),
    select(VideoBitRatePreset, 0),
    fill(VideoBitrateManual, rows::DNxHDBitrates, 3),
    fill(VideoFPS, rows::DNxHDFrameRates, 0),
    select(Convert_VideoPixFormat, 5),
    check(Convert_AdvancedLoop, false),
    select(Convert_AdvancedTrellis, 0),
    select(VideoMotionEstimation, 0),
    select(VideoBFrames, 0),
    text(VideoFOURCC, ""),
};
// Also an item's stored "PRORES" (chosen under another container).
constexpr RuleStep JPEG2000[] = {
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
    text(VideoGOPSize, "240"),
    value(VideoKeyintMin, 23),
    text(VideoRCLookAhead, "Auto"),
    select(VideoMotionEstimation, 0),
    select(VideoBFrames, 0),
    select(VideoBitRatePreset, 5),
    check(Convert_AdvancedLoop, false),
    select(Convert_VideoPixFormat, 5), // YUV422p: jpeg2000 takes no 10-bit YUV
    text(VideoFOURCC, ""),
};

constexpr CodecBranch VideoBranches[] = {
    {"MPEG2VIDEO", MPEG2VIDEO}, {"DNxHD", DNxHD}, {"PRORES", JPEG2000}, {"JPEG2000", JPEG2000}};

constexpr T AudioCodecs[] = {"PassThru", "AC3", "PCM_S16LE", "PCM_S24LE", "PCM_S32LE", "PCM_S64LE"};
constexpr T MPEG2AudioCodecs[] = {"PassThru", "AC3", "PCM_S16LE", "PCM_S24LE"};

constexpr RuleStep AudioDNxHD[] = {
    select(Convert_AudioSync, 1),
    check(Convert_AdvancedLoop, false),
    storedCodec(Convert_AudioCodec, AudioCodecs, 2),
    fill(Convert_AudioSampleRate, rows::SampleRatesHigh, 4),
    fill(Convert_AudioBitrate, rows::AudioBitrates, 0),
    fill(Convert_AudioChannels, rows::Channels, 0),
};
constexpr RuleStep AudioMPEG2[] = {
    select(Convert_AudioSync, 1),
    storedCodec(Convert_AudioCodec, MPEG2AudioCodecs, 2),
    fill(Convert_AudioSampleRate, rows::SampleRatesHigh, 4),
    fill(Convert_AudioBitrate, rows::AudioBitrates, 0),
    enable(Convert_AudioBitrate, true),
    fill(Convert_AudioChannels, rows::Channels, 0),
};

constexpr CodecBranch AudioBranches[] = {{"PassThru", AudioDNxHD}, {"MPEG2VIDEO", AudioMPEG2}, {"DNxHD", AudioDNxHD}};

} // namespace

const VideoRuleSet MXFVideoRules{"ApplyMXFVideoRules", Extensions, VideoCodecs, VideoBranches};
const AudioRuleSet MXFAudioRules{"ApplyMXFAudioRules", AudioBranches, &MXFVideoRules, "MPEG2VIDEO"};

} // namespace kestrova
