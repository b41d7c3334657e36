// The GXF container's rules.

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

constexpr T Extensions[] = {".gxf"};
constexpr T VideoCodecs[] = {"PassThru", "MPEG2VIDEO", "DVVIDEO"};

// A short list for MPEG-2 in this container; the fill below selects row 4, "720x576 (PAL)". A size
// inserted before it would move that selection.
constexpr T MPEG2Resolutions[] = {"Ignore", "Original", "Custom", "720x480 (NTSC)", "720x576 (PAL)"};
constexpr T MPEG2Bitrates[] = {"36000", "50000", "90000"};

// The edits build on each other, so their order matters: the preset step goes behind motion
// estimation, the constant-bitrate check behind that new preset step, and pixel format row 0,
// "Default", behind the check. Moved up, an edit would name a step not yet in the list. The
// bitrate fill selects row 1 of its three, "50000".
constexpr auto MPEG2VIDEO = edited(
    steps::Mpeg2VideoSteps,
    {replace(fill(VideoResolution, rows::Resolutions, 1), fill(VideoResolution, MPEG2Resolutions, 4)),
     replace(fill(VideoBitrateManual, rows::VideoBitrates, 4), fill(VideoBitrateManual, MPEG2Bitrates, 1)),
     replace(fill(VideoFPS, rows::BroadcastFrameRates, 0), fill(VideoFPS, rows::BroadcastFrameRates24, 0)),
     without(check(Convert_AdvancedCopyTimestamp, true)),
     after(select(VideoMotionEstimation, 0), select(VideoBitRatePreset, 0)),
     after(select(VideoBitRatePreset, 0), check(Convert_VideoForceCBR, true)),
     after(check(Convert_VideoForceCBR, true), select(Convert_VideoPixFormat, 0)), without(text(VideoFOURCC, ""))});

// The preset step takes the very place of the FOURCC step, so the list keeps its length and the
// order of the other steps.
constexpr auto DVVIDEO = edited(steps::DvVideoSteps, {replace(text(VideoFOURCC, ""), select(VideoBitRatePreset, 5))});

constexpr CodecBranch VideoBranches[] = {
    {"MPEG2VIDEO", MPEG2VIDEO},
    {"DVVIDEO", DVVIDEO},
};

// Besides "PassThru" only uncompressed PCM is offered, in 16 and 24 bits.
constexpr T AudioCodecs[] = {"PassThru", "PCM_S16LE", "PCM_S24LE"};
constexpr T Channels[] = {"Original", "Mono"};

// Channel row 1 is "Mono". Designated initializers must follow the order in which the struct
// declares its fields, and a field left out keeps the struct's default.
constexpr auto AudioMPEG2 = steps::audio({.codecs = AudioCodecs,
                                          .sampleRates = rows::SampleRatesHigh,
                                          .sampleRateRow = 4,
                                          .channels = Channels,
                                          .channelRow = 1,
                                          .enableBitrate = true});
constexpr auto AudioDNxHD = steps::audio({.codecs = AudioCodecs,
                                          .sampleRates = rows::SampleRatesHigh,
                                          .sampleRateRow = 4,
                                          .channels = Channels,
                                          .advanced = AudioAdvanced::LoopOff});

// Copied video shares the MPEG-2 audio list, so the mono selection holds for both.
constexpr CodecBranch AudioBranches[] = {{"PassThru", AudioMPEG2}, {"MPEG2VIDEO", AudioMPEG2}, {"DNxHD", AudioDNxHD}};

} // namespace

const VideoRuleSet GXFVideoRules{"ApplyGXFVideoRules", Extensions, VideoCodecs, VideoBranches};
// Tied to GXFVideoRules by address; "MPEG2VIDEO" is a key in both branch tables of this container.
const AudioRuleSet GXFAudioRules{"ApplyGXFAudioRules", AudioBranches, &GXFVideoRules, "MPEG2VIDEO"};

} // namespace kestrova
