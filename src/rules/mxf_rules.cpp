// The MXF container's rules.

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

constexpr T Extensions[] = {".mxf"};
constexpr T VideoCodecs[] = {"PassThru", "MPEG2VIDEO", "DNxHD", "JPEG2000"};

// Three steps are chained behind motion estimation: preset row 0, the constant bitrate box, pixel
// format row 0. The second and third anchor on the step inserted before them, so the edits can't
// be reordered, and a changed preset row must be changed in both places.
constexpr auto MPEG2VIDEO = edited(steps::Mpeg2VideoSteps,
                                   {without(check(Convert_AdvancedCopyTimestamp, true)),
                                    after(select(VideoMotionEstimation, 0), select(VideoBitRatePreset, 0)),
                                    after(select(VideoBitRatePreset, 0), check(Convert_VideoForceCBR, true)),
                                    after(check(Convert_VideoForceCBR, true), select(Convert_VideoPixFormat, 0))});

// Also an item's stored "PRORES" (chosen under another container).
constexpr auto JPEG2000 = edited(steps::ProresSteps,
                                 {replace(text(VideoGOPSize, "Auto"), text(VideoGOPSize, "240")),
                                  replace(value(VideoKeyintMin, 0), value(VideoKeyintMin, 23)),
                                  replace(select(Convert_VideoPixFormat, 6), select(Convert_VideoPixFormat, 5))});

// Has one key more than the window offers: "PRORES" is not in VideoCodecs, yet an item can arrive
// with it stored, and it then gets the JPEG 2000 steps.
constexpr CodecBranch VideoBranches[] = {
    {"MPEG2VIDEO", MPEG2VIDEO},
    {"DNxHD", steps::DnxhdSteps},
    {"PRORES", JPEG2000},
    {"JPEG2000", JPEG2000},
};

constexpr T AudioCodecs[] = {"PassThru", "AC3", "PCM_S16LE", "PCM_S24LE", "PCM_S32LE", "PCM_S64LE"};
// The first four entries of AudioCodecs, without the 32-bit and 64-bit PCM. Row 2 is PCM_S16LE in
// both lists, the codecRow that both offers use.
constexpr T MPEG2AudioCodecs[] = {"PassThru", "AC3", "PCM_S16LE", "PCM_S24LE"};

constexpr auto AudioDNxHD = steps::audio({.codecs = AudioCodecs,
                                          .codecRow = 2,
                                          .sampleRates = rows::SampleRatesHigh,
                                          .sampleRateRow = 4,
                                          .advanced = AudioAdvanced::LoopOff});
// Differs from AudioDNxHD in the shorter codec list, the enabled bitrate box and the absence of an
// advanced choice.
constexpr auto AudioMPEG2 = steps::audio({.codecs = MPEG2AudioCodecs,
                                          .codecRow = 2,
                                          .sampleRates = rows::SampleRatesHigh,
                                          .sampleRateRow = 4,
                                          .enableBitrate = true});

// JPEG2000 has no key. As it is in VideoCodecs, offeredAudioCodecs falls back to the default
// codec's branch for it, which gives PassThru, AC3, PCM_S16LE and PCM_S24LE. Copied video gets the
// longer DNxHD list.
constexpr CodecBranch AudioBranches[] = {{"PassThru", AudioDNxHD}, {"MPEG2VIDEO", AudioMPEG2}, {"DNxHD", AudioDNxHD}};

} // namespace

const VideoRuleSet MXFVideoRules{"ApplyMXFVideoRules", Extensions, VideoCodecs, VideoBranches};
// "MPEG2VIDEO" serves items without video as well as the fallback for JPEG2000, so removing its
// audio branch would leave both without a list.
const AudioRuleSet MXFAudioRules{"ApplyMXFAudioRules", AudioBranches, &MXFVideoRules, "MPEG2VIDEO"};

} // namespace kestrova
