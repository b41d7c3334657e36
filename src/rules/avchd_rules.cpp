// The AVCHD container's rules.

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

constexpr T Extensions[] = {".m2ts", ".mts"};
constexpr T VideoCodecs[] = {"PassThru", "H264", "MPEG2VIDEO"};

// The edits spell out the shared step in full, control and value, so a value changed in
// steps::Mpeg2VideoSteps has to be followed here.
constexpr auto MPEG2VIDEO =
    edited(steps::Mpeg2VideoSteps,
           {replace(fill(VideoFPS, rows::BroadcastFrameRates, 0), fill(VideoFPS, rows::BroadcastFrameRates24, 0)),
            without(value(VideoQVideo, -1)), without(check(Convert_AdvancedCopyTimestamp, true)),
            without(text(VideoFOURCC, ""))});

// In moveAfter the first step is the anchor and the second the one moved: qcompress ends up right
// behind the GOP size.
constexpr auto H264 = edited(steps::H264Steps,
                             {moveAfter(text(VideoGOPSize, "Auto"), value(Convert_AdvancedQcompress, 50)),
                              replace(text(VideoRCLookAhead, "Auto"), text(VideoRCLookAhead, "40"))});

constexpr CodecBranch VideoBranches[] = {
    {"MPEG2VIDEO", MPEG2VIDEO},
    {"H264", H264},
};

// AC3 stands in row 1, the default row, so a stream whose stored codec is not in this list starts
// on AC3; a stored AAC stays AAC.
constexpr T AudioCodecs[] = {"PassThru", "AC3", "AAC", "PCM_S16LE", "PCM_S24LE", "PCM_S32LE", "PCM_S64LE"};

constexpr auto AudioMPEG2 =
    steps::audio({.codecs = AudioCodecs, .sampleRates = rows::SampleRatesHigh, .enableBitrate = true});
constexpr auto AudioH264 =
    steps::audio({.codecs = AudioCodecs, .sampleRates = rows::SampleRatesHigh, .advanced = AudioAdvanced::LoopOff});

// A copied video stream shares MPEG-2's offer, with the bitrate control enabled and the loop
// filter left as it is.
constexpr CodecBranch AudioBranches[] = {{"PassThru", AudioMPEG2}, {"MPEG2VIDEO", AudioMPEG2}, {"H264", AudioH264}};

} // namespace

const VideoRuleSet AVCHDVideoRules{"ApplyAVCHDVideoRules", Extensions, VideoCodecs, VideoBranches};
const AudioRuleSet AVCHDAudioRules{"ApplyAVCHDAudioRules", AudioBranches, &AVCHDVideoRules, "MPEG2VIDEO"};

} // namespace kestrova
