// The VOB (DVD video object) container's rules.

#include "rules/rule_controls.h"
#include "rules/rule_lists.h"
#include "rules/rule_sets.h"

#include <array>

namespace kestrova {

namespace {

using namespace ctl;
using T = std::string_view;

constexpr T Extensions[] = {".vob"};
constexpr T VideoCodecs[] = {"PassThru", "MPEG1VIDEO", "MPEG2VIDEO"};

// The DVD defaults: PAL size and rate, both quality sliders off. The two
// codecs differ in the order of the preset and pixel-format steps alone.
constexpr std::array<RuleStep, 12> dvdSteps(bool presetFirst)
{
    const RuleStep preset = select(VideoBitRatePreset, 5);
    const RuleStep pixelFormat = select(Convert_VideoPixFormat, 3);
    return {
        fill(VideoResolution, rows::ResolutionsSD, 6),
        fill(VideoBitrateManual, rows::VideoBitrates7500, 5),
        fill(VideoFPS, rows::DVDFrameRates, 2),
        value(VideoQVideo, -1),
        value(VideoCRF, -1),
        check(Convert_AdvancedLoop, false),
        select(Convert_AdvancedTrellis, 0),
        check(Convert_AdvancedCopyTimestamp, true),
        select(VideoMotionEstimation, 0),
        presetFirst ? preset : pixelFormat,
        presetFirst ? pixelFormat : preset,
        text(VideoFOURCC, ""),
    };
}
constexpr auto MPEG2VIDEO = dvdSteps(true);
constexpr auto MPEG1VIDEO = dvdSteps(false);

constexpr CodecBranch VideoBranches[] = {{"MPEG2VIDEO", MPEG2VIDEO}, {"MPEG1VIDEO", MPEG1VIDEO}};

constexpr T AudioCodecs[] = {"PassThru", "PCM_S16LE", "AC3", "DTS", "MP2"};

constexpr RuleStep AudioMPEG2[] = {
    select(Convert_AudioSync, 1),
    storedCodec(Convert_AudioCodec, AudioCodecs, 1),
    fill(Convert_AudioSampleRate, rows::SampleRates, 0),
    fill(Convert_AudioBitrate, rows::AudioBitrates, 0),
    enable(Convert_AudioBitrate, true),
    fill(Convert_AudioChannels, rows::Channels, 0),
};
constexpr RuleStep AudioMPEG1[] = {
    select(Convert_AudioSync, 1),
    storedCodec(Convert_AudioCodec, AudioCodecs, 1),
    fill(Convert_AudioSampleRate, rows::SampleRatesTo48k, 0),
    fill(Convert_AudioBitrate, rows::AudioBitrates, 0),
    enable(Convert_AudioBitrate, true),
    fill(Convert_AudioChannels, rows::Channels, 1),
};

constexpr CodecBranch AudioBranches[] = {
    {"PassThru", AudioMPEG2}, {"MPEG2VIDEO", AudioMPEG2}, {"MPEG1VIDEO", AudioMPEG1}};

} // namespace

const VideoRuleSet VOBVideoRules{"ApplyVOBVideoRules", Extensions, VideoCodecs, VideoBranches};
const AudioRuleSet VOBAudioRules{"ApplyVOBAudioRules", AudioBranches, &VOBVideoRules, "MPEG2VIDEO"};

} // namespace kestrova
