// The FLV container's rules.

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

constexpr T Extensions[] = {".flv"};
constexpr T VideoCodecs[] = {"PassThru", "H264", "SORENSON", "SCREEN VIDEO", "SCREEN VIDEO 2"};

// Each edit quotes a shared step in full, value included, so a changed value in steps::H264Steps
// has to be matched here. The look-ahead becomes "40", the MBD step is added behind motion
// estimation, and the qcompress, preset, B-frame and FOURCC steps are left out.
constexpr auto H264 =
    edited(steps::H264Steps,
           {without(value(Convert_AdvancedQcompress, 50)),
            replace(text(VideoRCLookAhead, "Auto"), text(VideoRCLookAhead, "40")),
            after(select(VideoMotionEstimation, 7), select(VideoMBD, 0)), without(select(VideoBitRatePreset, 5)),
            without(select(VideoBFrames, 5)), without(text(VideoFOURCC, ""))});

// Written out in full, and also the base that ScreenVideo edits, so a change here reaches three
// codecs. Rows count from 0: pixel format row 3 is "YUV420p", while ScreenVideo's row 11 is
// "BGR24".
constexpr RuleStep SORENSON[] = {
    fill(VideoResolution, rows::Resolutions, 1),
    fill(VideoBitrateManual, rows::VideoBitrates, 3),
    fill(VideoFPS, rows::FrameRates, 0),
    value(VideoCRF, -1),
    value(VideoQVideo, -1),
    select(Convert_AdvancedTrellis, 1),
    text(VideoGOPSize, "Auto"),
    value(VideoKeyintMin, 0),
    check(Convert_AdvancedGOPAutoSet, true),
    text(VideoRCLookAhead, "40"),
    select(VideoMotionEstimation, 0),
    select(VideoMBD, 0),
    select(Convert_VideoPixFormat, 3),
    select(VideoBFrames, 0),
};

// Also "SCREEN VIDEO 2"'s.
constexpr auto ScreenVideo = edited(SORENSON,
                                    {replace(text(VideoGOPSize, "Auto"), text(VideoGOPSize, "240")),
                                     replace(value(VideoKeyintMin, 0), value(VideoKeyintMin, 23)),
                                     without(check(Convert_AdvancedGOPAutoSet, true)),
                                     replace(select(Convert_VideoPixFormat, 3), select(Convert_VideoPixFormat, 11))});

// The keys repeat the texts of VideoCodecs; a renamed codec must change in both places and in
// AudioBranches.
constexpr CodecBranch VideoBranches[] = {
    {"H264", H264},
    {"SORENSON", SORENSON},
    {"SCREEN VIDEO", ScreenVideo},
    {"SCREEN VIDEO 2", ScreenVideo},
};

// Offered for copied video too, since "PassThru" shares aH264 below.
constexpr T H264Codecs[] = {"PassThru", "AAC", "AC3", "EAC3", "PCM_S16LE", "PCM_S24LE", "DTS"};
constexpr T ScreenCodecs[] = {"PassThru", "AAC", "MP3"};
constexpr T SorensonCodecs[] = {"PassThru", "AAC", "MP3", "PCM_S16LE", "ADPCM_SWF", "SPEEX"};

constexpr auto aH264 =
    steps::audio({.codecs = H264Codecs, .sampleRates = rows::SampleRatesHigh, .advanced = AudioAdvanced::LoopOff});
// Takes rows::SampleRates, where the other two audio lists of this container take
// rows::SampleRatesHigh.
constexpr auto aScreen =
    steps::audio({.codecs = ScreenCodecs, .sampleRates = rows::SampleRates, .advanced = AudioAdvanced::LoopOff});
constexpr auto aSorenson =
    steps::audio({.codecs = SorensonCodecs, .sampleRates = rows::SampleRatesHigh, .advanced = AudioAdvanced::LoopOff});

// The key is the video codec, not the audio codec: it decides which audio codecs and sample rates
// are offered beside that video.
constexpr CodecBranch AudioBranches[] = {
    {"PassThru", aH264},         {"H264", aH264},         {"SCREEN VIDEO", aScreen},
    {"SCREEN VIDEO 2", aScreen}, {"SORENSON", aSorenson},
};

} // namespace

const VideoRuleSet FLVVideoRules{"ApplyFLVVideoRules", Extensions, VideoCodecs, VideoBranches};
// Holds the address of the video rules, so both sets describe the same container; "SORENSON" is
// also a key of AudioBranches.
const AudioRuleSet FLVAudioRules{"ApplyFLVAudioRules", AudioBranches, &FLVVideoRules, "SORENSON"};

} // namespace kestrova
