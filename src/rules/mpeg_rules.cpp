// The MPEG (program stream) container's rules.

#include "rules/audio_steps.h"
#include "rules/codec_steps.h"
#include "rules/rule_controls.h"
#include "rules/rule_lists.h"
#include "rules/rule_sets.h"

namespace kestrova {

namespace {

using namespace ctl;
using T = std::string_view;

constexpr T Extensions[] = {".mpg", ".mpeg", ".m2v"};
constexpr T VideoCodecs[] = {"PassThru", "MPEG2VIDEO", "MPEG1VIDEO"};

// Both video branches fill their frame rates from this list and start on row 0, so "Original" has
// to stay first.
constexpr T FrameRates[] = {"Original", "23.976fps NTSC", "25fps PAL", "29.97fps NTSC"};

// The shared frame rate step is taken out and comes back later with this container's own list. The
// steps then run motion estimation, resolution (row 1), bitrate (row 4), frame rate (row 0). Each
// edit anchors on a step the one before it has just placed, so the edits must keep this order.
constexpr auto MPEG2VIDEO =
    edited(steps::Mpeg2VideoSteps,
           {without(fill(VideoFPS, rows::BroadcastFrameRates, 0)),
            moveAfter(select(VideoMotionEstimation, 0), fill(VideoResolution, rows::Resolutions, 1)),
            moveAfter(fill(VideoResolution, rows::Resolutions, 1), fill(VideoBitrateManual, rows::VideoBitrates, 4)),
            after(fill(VideoBitrateManual, rows::VideoBitrates, 4), fill(VideoFPS, FrameRates, 0)),
            moveAfter(text(VideoFOURCC, ""), select(VideoBFrames, 0))});

// Here replace swaps only the list of rates, so the frame rate step keeps its place among the
// shared steps.
constexpr auto MPEG1VIDEO = edited(steps::Mpeg1VideoSteps,
                                   {replace(fill(VideoFPS, rows::MPEG1FrameRates, 0), fill(VideoFPS, FrameRates, 0)),
                                    moveAfter(text(VideoFOURCC, ""), select(VideoBFrames, 0))});

constexpr CodecBranch VideoBranches[] = {
    {"MPEG2VIDEO", MPEG2VIDEO},
    {"MPEG1VIDEO", MPEG1VIDEO},
};

constexpr T AudioCodecs[] = {"PassThru", "MP3", "MP2", "AC3", "PCM_S16BE", "PCM_DVD", "DTS"};
// The first four entries match those of AudioCodecs. Both offers use codecRow 3, counted from 0,
// which is AC3 in either list; an entry put in before it would move that row to another codec.
constexpr T MPEG1AudioCodecs[] = {"PassThru", "MP3", "MP2", "AC3"};
constexpr T MonoStereo[] = {"Mono", "Stereo"};

constexpr auto AudioMPEG2 =
    steps::audio({.codecs = AudioCodecs, .codecRow = 3, .sampleRates = rows::SampleRatesHigh, .enableBitrate = true});
// MPEG-1 video has its own offer for the sample rates up to 48 kHz and the two channel layouts;
// channelRow 1 is "Stereo".
constexpr auto AudioMPEG1 = steps::audio({.codecs = MPEG1AudioCodecs,
                                          .codecRow = 3,
                                          .sampleRates = rows::SampleRatesTo48k,
                                          .channels = MonoStereo,
                                          .channelRow = 1,
                                          .enableBitrate = true});

constexpr CodecBranch AudioBranches[] = {
    {"PassThru", AudioMPEG2}, {"MPEG2VIDEO", AudioMPEG2}, {"MPEG1VIDEO", AudioMPEG1}};

} // namespace

const VideoRuleSet MPEGVideoRules{"ApplyMPEGVideoRules", Extensions, VideoCodecs, VideoBranches};
// An item without video gets the audio offer of "MPEG2VIDEO", which has to remain a key of
// AudioBranches.
const AudioRuleSet MPEGAudioRules{"ApplyMPEGAudioRules", AudioBranches, &MPEGVideoRules, "MPEG2VIDEO"};

} // namespace kestrova
