// The ASF container's rules.

#include "rules/codec_steps.h"
#include "rules/rule_controls.h"
#include "rules/rule_lists.h"
#include "rules/rule_sets.h"

namespace kestrova {

namespace {

using namespace ctl;
using T = std::string_view;

constexpr T Extensions[] = {".wmv", ".asf", ".dvr-ms"};
constexpr T VideoCodecs[] = {"PassThru", "WMV2", "WMV1", "MPEG2VIDEO"};

// Also WMV1's.
constexpr auto WMV2 = edited(
    steps::PlainSteps,
    {after(select(Convert_AdvancedTrellis, 0), select(Convert_VideoPixFormat, 3)), without(text(VideoFOURCC, ""))});

constexpr auto MPEG2VIDEO = edited(
    steps::Mpeg2VideoSteps,
    {replace(fill(VideoBitrateManual, rows::VideoBitrates, 4), fill(VideoBitrateManual, rows::VideoBitrates7500, 5)),
     replace(fill(VideoFPS, rows::BroadcastFrameRates, 0), fill(VideoFPS, rows::DVDFrameRates, 2)),
     without(select(VideoBFrames, 0)), replace(text(VideoFOURCC, ""), select(Convert_VideoPixFormat, 3))});

constexpr CodecBranch VideoBranches[] = {
    {"WMV2", WMV2},
    {"WMV1", WMV2},
    {"MPEG2VIDEO", MPEG2VIDEO},
};

constexpr T WMACodecs[] = {"PassThru", "WMAV2", "WMAV1"};
constexpr T MPEG2Codecs[] = {"PassThru", "PCM_S16LE", "AC3", "DTS", "MP2"};

constexpr StepList<6> wma(int defaultRow)
{
    StepList<6> s;
    s.add(select(Convert_AudioSync, 1));
    s.add(storedCodec(Convert_AudioCodec, WMACodecs, defaultRow));
    s.add(fill(Convert_AudioSampleRate, rows::SampleRates, 0));
    s.add(fill(Convert_AudioBitrate, rows::AudioBitratesTo512k, 0));
    s.add(fill(Convert_AudioChannels, rows::ChannelsToStereo, 2));
    return s;
}
constexpr auto AudioWMV2 = wma(1);
constexpr auto AudioWMV1 = wma(2);
constexpr RuleStep AudioMPEG2[] = {
    select(Convert_AudioSync, 1),
    storedCodec(Convert_AudioCodec, MPEG2Codecs, 2),
    fill(Convert_AudioSampleRate, rows::SampleRatesHigh, 0),
    fill(Convert_AudioBitrate, rows::AudioBitrates, 0),
    enable(Convert_AudioBitrate, true),
    fill(Convert_AudioChannels, rows::Channels, 0),
};

constexpr CodecBranch AudioBranches[] = {
    {"PassThru", AudioWMV2}, {"WMV2", AudioWMV2}, {"WMV1", AudioWMV1}, {"MPEG2VIDEO", AudioMPEG2}};

} // namespace

const VideoRuleSet ASFVideoRules{"ApplyASFVideoRules", Extensions, VideoCodecs, VideoBranches};
const AudioRuleSet ASFAudioRules{"ApplyASFAudioRules", AudioBranches, &ASFVideoRules, "WMV2"};

} // namespace kestrova
