// The OGG video container's rules.

#include "rules/rule_controls.h"
#include "rules/rule_lists.h"
#include "rules/rule_sets.h"

namespace kestrova {

namespace {

using namespace ctl;
using T = std::string_view;

constexpr T Extensions[] = {".ogg", ".ogv", ".ogm"};
constexpr T VideoCodecs[] = {"PassThru", "THEORA", "DIRAC"};

// Also DIRAC's.
constexpr RuleStep THEORA[] = {
    fill(VideoResolution, rows::Resolutions, 1),
    fill(VideoBitrateManual, rows::VideoBitrates, 3),
    fill(VideoFPS, rows::FrameRates, 0),
    value(VideoCRF, -1),
    value(VideoQVideo, -1),
    check(Convert_AdvancedLoop, false),
    select(Convert_AdvancedTrellis, 0),
    select(Convert_VideoPixFormat, 5),
    select(VideoMotionEstimation, 0),
    select(VideoBFrames, 0),
    select(VideoBitRatePreset, 5),
};

constexpr CodecBranch VideoBranches[] = {{"THEORA", THEORA}, {"DIRAC", THEORA}};

constexpr T AudioCodecs[] = {"PassThru", "OGG", "FLAC", "SPEEX", "OPUS"};

// The same for every video codec.
constexpr RuleStep Audio[] = {
    select(Convert_AudioSync, 1),
    storedCodec(Convert_AudioCodec, AudioCodecs, 1),
    fill(Convert_AudioSampleRate, rows::SampleRatesHigh, 0),
    fill(Convert_AudioBitrate, rows::AudioBitrates, 0),
    fill(Convert_AudioChannels, rows::Channels, 0),
};

constexpr CodecBranch AudioBranches[] = {{"PassThru", Audio}, {"THEORA", Audio}, {"DIRAC", Audio}};

} // namespace

const VideoRuleSet OGGVideoRules{"ApplyOGGVideoRules", Extensions, VideoCodecs, VideoBranches};
const AudioRuleSet OGGAudioRules{"ApplyOGGAudioRules", AudioBranches, &OGGVideoRules, "THEORA"};

} // namespace kestrova
