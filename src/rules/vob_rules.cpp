// The VOB (DVD video object) container's rules.

#include "rules/audio_steps.h"
#include "rules/codec_steps.h"
#include "rules/rule_controls.h"
#include "rules/rule_lists.h"
#include "rules/rule_sets.h"

#include <array>

namespace kestrova {

namespace {

using namespace ctl;
using T = std::string_view;

// The one suffix of this container, with its leading dot. Both tables here are views of string
// literals, which last as long as the program, so the rule sets below can refer to them.
constexpr T Extensions[] = {".vob"};
constexpr T VideoCodecs[] = {"PassThru", "MPEG1VIDEO", "MPEG2VIDEO"};

// The DVD defaults: PAL size and rate, both quality sliders off.
constexpr auto MPEG2VIDEO = edited(
    steps::Mpeg2VideoSteps,
    {replace(fill(VideoResolution, rows::Resolutions, 1), fill(VideoResolution, rows::ResolutionsSD, 6)),
     replace(fill(VideoBitrateManual, rows::VideoBitrates, 4), fill(VideoBitrateManual, rows::VideoBitrates7500, 5)),
     replace(fill(VideoFPS, rows::BroadcastFrameRates, 0), fill(VideoFPS, rows::DVDFrameRates, 2)),
     moveBefore(value(VideoCRF, -1), value(VideoQVideo, -1)), without(select(VideoBFrames, 0)),
     after(select(VideoBitRatePreset, 5), select(Convert_VideoPixFormat, 3))});

// Parts from MPEG2VIDEO above in its base steps, in the bitrate and frame rate rows that are
// replaced, and in its last edit: the pixel format selection takes the place of the VideoBFrames
// one, where MPEG2VIDEO drops that step and puts the pixel format after the bitrate preset.
constexpr auto MPEG1VIDEO = edited(
    steps::Mpeg1VideoSteps,
    {replace(fill(VideoResolution, rows::Resolutions, 1), fill(VideoResolution, rows::ResolutionsSD, 6)),
     replace(fill(VideoBitrateManual, rows::VideoBitrates, 3), fill(VideoBitrateManual, rows::VideoBitrates7500, 5)),
     replace(fill(VideoFPS, rows::MPEG1FrameRates, 0), fill(VideoFPS, rows::DVDFrameRates, 2)),
     moveBefore(value(VideoCRF, -1), value(VideoQVideo, -1)),
     replace(select(VideoBFrames, 0), select(Convert_VideoPixFormat, 3))});

// PassThru is offered in VideoCodecs but has no branch here; the audio table below does have one
// for it.
constexpr CodecBranch VideoBranches[] = {
    {"MPEG2VIDEO", MPEG2VIDEO},
    {"MPEG1VIDEO", MPEG1VIDEO},
};

constexpr T AudioCodecs[] = {"PassThru", "PCM_S16LE", "AC3", "DTS", "MP2"};

constexpr auto AudioMPEG2 =
    steps::audio({.codecs = AudioCodecs, .sampleRates = rows::SampleRates, .enableBitrate = true});
// Unlike AudioMPEG2, this takes the sample rate rows that stop at 48k and sets a channel row of
// its own.
constexpr auto AudioMPEG1 = steps::audio(
    {.codecs = AudioCodecs, .sampleRates = rows::SampleRatesTo48k, .channelRow = 1, .enableBitrate = true});

// The keys are video codecs, not audio ones: the audio steps follow the picture's codec. PassThru
// shares AudioMPEG2.
constexpr CodecBranch AudioBranches[] = {
    {"PassThru", AudioMPEG2}, {"MPEG2VIDEO", AudioMPEG2}, {"MPEG1VIDEO", AudioMPEG1}};

} // namespace

const VideoRuleSet VOBVideoRules{"ApplyVOBVideoRules", Extensions, VideoCodecs, VideoBranches};
// Keeps a pointer to VOBVideoRules, so that object must stay defined beside it. The last name has
// to be a key of AudioBranches.
const AudioRuleSet VOBAudioRules{"ApplyVOBAudioRules", AudioBranches, &VOBVideoRules, "MPEG2VIDEO"};

} // namespace kestrova
