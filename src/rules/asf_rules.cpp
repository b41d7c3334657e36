// The ASF container's rules.

#include "rules/audio_steps.h"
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

// WMV2 inserts the pixel format step after the trellis one; here it takes the place of the FOURCC
// step instead, so it sits where that one stood.
constexpr auto MPEG2VIDEO = edited(
    steps::Mpeg2VideoSteps,
    {replace(fill(VideoBitrateManual, rows::VideoBitrates, 4), fill(VideoBitrateManual, rows::VideoBitrates7500, 5)),
     replace(fill(VideoFPS, rows::BroadcastFrameRates, 0), fill(VideoFPS, rows::DVDFrameRates, 2)),
     without(select(VideoBFrames, 0)), replace(text(VideoFOURCC, ""), select(Convert_VideoPixFormat, 3))});

// WMV1 shares WMV2's steps, so an edit to that list changes both codecs.
constexpr CodecBranch VideoBranches[] = {
    {"WMV2", WMV2},
    {"WMV1", WMV2},
    {"MPEG2VIDEO", MPEG2VIDEO},
};

// The order matters, because codecRow picks an entry by its position.
constexpr T WMACodecs[] = {"PassThru", "WMAV2", "WMAV1"};
constexpr T MPEG2Codecs[] = {"PassThru", "PCM_S16LE", "AC3", "DTS", "MP2"};

// The channel rows stop at stereo because the WMA encoders take one or two channels:
// audioCodecNearestChannels turns a source's 6 into 2.
constexpr auto AudioWMV2 = steps::audio({.codecs = WMACodecs,
                                         .sampleRates = rows::SampleRates,
                                         .bitrates = rows::AudioBitratesTo512k,
                                         .channels = rows::ChannelsToStereo,
                                         .channelRow = 2});
// Differs from AudioWMV2 in codecRow alone: counted from zero, row 2 of WMACodecs is WMAV1.
constexpr auto AudioWMV1 = steps::audio({.codecs = WMACodecs,
                                         .codecRow = 2,
                                         .sampleRates = rows::SampleRates,
                                         .bitrates = rows::AudioBitratesTo512k,
                                         .channels = rows::ChannelsToStereo,
                                         .channelRow = 2});
// Counted from zero, row 2 of MPEG2Codecs is AC3, so reordering that list would change the codec
// picked here.
constexpr auto AudioMPEG2 =
    steps::audio({.codecs = MPEG2Codecs, .codecRow = 2, .sampleRates = rows::SampleRatesHigh, .enableBitrate = true});

// PassThru has an entry here though VideoBranches has none, and it shares WMV2's audio steps.
constexpr CodecBranch AudioBranches[] = {
    {"PassThru", AudioWMV2}, {"WMV2", AudioWMV2}, {"WMV1", AudioWMV1}, {"MPEG2VIDEO", AudioMPEG2}};

} // namespace

const VideoRuleSet ASFVideoRules{"ApplyASFVideoRules", Extensions, VideoCodecs, VideoBranches};
const AudioRuleSet ASFAudioRules{"ApplyASFAudioRules", AudioBranches, &ASFVideoRules, "WMV2"};

} // namespace kestrova
