// The WEBM container's rules.

#include "rules/audio_steps.h"
#include "rules/codec_steps.h"
#include "rules/rule_controls.h"
#include "rules/rule_lists.h"
#include "rules/rule_sets.h"

namespace kestrova {

namespace {

using namespace ctl;
using T = std::string_view;

constexpr T Extensions[] = {".webm"};
constexpr T VideoCodecs[] = {"PassThru", "VP8", "VP9", "AV1"};

// Two edits to the plain steps: other bitrate rows and selection, and a pixel format selection put
// in right after the VideoBFrames one.
constexpr auto VP8 = edited(
    steps::PlainSteps,
    {replace(fill(VideoBitrateManual, rows::VideoBitrates, 3), fill(VideoBitrateManual, rows::VideoBitrates7500, 5)),
     after(select(VideoBFrames, 0), select(Convert_VideoPixFormat, 3))});

// Takes the same bitrate edit as VP8, but its pixel format selection follows the motion estimation
// step, and it also ticks the copy timestamp box after the trellis step.
constexpr auto VP9 = edited(
    steps::PlainSteps,
    {replace(fill(VideoBitrateManual, rows::VideoBitrates, 3), fill(VideoBitrateManual, rows::VideoBitrates7500, 5)),
     after(select(Convert_AdvancedTrellis, 0), check(Convert_AdvancedCopyTimestamp, true)),
     after(select(VideoMotionEstimation, 0), select(Convert_VideoPixFormat, 3))});

// AV1 uses its shared steps unedited. PassThru is offered in VideoCodecs without a branch here.
constexpr CodecBranch VideoBranches[] = {
    {"VP8", VP8},
    {"VP9", VP9},
    {"AV1", steps::Av1Steps},
};

constexpr T AudioCodecs[] = {"PassThru", "OGG", "OPUS"};

// The same for every video codec.
constexpr auto Audio = steps::audio({.codecs = AudioCodecs,
                                     .sampleRates = rows::SampleRatesTo48k,
                                     .bitrates = rows::AudioBitratesTo512k,
                                     .enableBitrate = true});

// Keyed by video codec, with an entry for each name in VideoCodecs; a codec added there needs its
// entry here too.
constexpr CodecBranch AudioBranches[] = {{"PassThru", Audio}, {"VP8", Audio}, {"VP9", Audio}, {"AV1", Audio}};

} // namespace

const VideoRuleSet WEBMVideoRules{"ApplyWEBMVideoRules", Extensions, VideoCodecs, VideoBranches};
// Points to WEBMVideoRules above; the last name is one of the AudioBranches keys.
const AudioRuleSet WEBMAudioRules{"ApplyWEBMAudioRules", AudioBranches, &WEBMVideoRules, "VP8"};

} // namespace kestrova
