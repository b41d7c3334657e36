// The MPEG program stream container's rules.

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

constexpr T Extensions[] = {".ps", ".m2p"};
constexpr T VideoCodecs[] = {"PassThru", "MPEG1VIDEO", "MPEG2VIDEO", "MPEG4", "H264", "H265"};

// The B-frames step gives its place to the bitstream box, and the timestamp step is dropped, so
// neither of those two shared steps runs for this container. The frame rate step stays where it
// was and only gets the BroadcastFrameRates24 list.
constexpr auto MPEG2VIDEO =
    edited(steps::Mpeg2VideoSteps,
           {replace(fill(VideoFPS, rows::BroadcastFrameRates, 0), fill(VideoFPS, rows::BroadcastFrameRates24, 0)),
            without(check(Convert_AdvancedCopyTimestamp, true)),
            replace(select(VideoBFrames, 0), check(Convert_H264Bitstream, true))});

constexpr auto MPEG1VIDEO =
    edited(steps::Mpeg1VideoSteps,
           {replace(fill(VideoFPS, rows::MPEG1FrameRates, 0), fill(VideoFPS, rows::BroadcastFrameRates24, 0)),
            replace(select(VideoBFrames, 0), check(Convert_H264Bitstream, true))});

// Look-ahead starts on a fixed "40" in place of "Auto". The pixel format and B-frames steps are
// removed, not replaced: row 3 and row 5 are no longer selected by them. The rows given here must
// match those in steps::H264Steps, since they tell which step is meant.
constexpr auto H264 = edited(steps::H264Steps,
                             {replace(text(VideoRCLookAhead, "Auto"), text(VideoRCLookAhead, "40")),
                              without(select(Convert_VideoPixFormat, 3)), without(select(VideoBFrames, 5))});

// The new steps form a chain behind the preset: VideoBitRatePreset 5, Convert_AdvancedQDiff 60,
// GOP size "Auto", VideoKeyintMin 0, then the GOP box. All but the first edit of that chain anchor
// on a step inserted just before, so changing a value in one edit means changing it in the next as
// well.
constexpr auto MPEG4 =
    edited(steps::Mpeg4Steps,
           {without(select(VideoBFrames, 0)), after(select(VideoBitRatePreset, 5), value(Convert_AdvancedQDiff, 60)),
            after(value(Convert_AdvancedQDiff, 60), text(VideoGOPSize, "Auto")),
            after(text(VideoGOPSize, "Auto"), value(VideoKeyintMin, 0)),
            after(value(VideoKeyintMin, 0), check(Convert_AdvancedGOPAutoSet, true))});

// Four changes to the shared steps: no starting CRF of 25, a look-ahead of 40,
// Convert_AdvancedQcompress 50 where the shared steps have 60, and no B-frames row 6.
constexpr auto H265 =
    edited(steps::H265Steps,
           {without(value(VideoCRF, 25)), replace(text(VideoRCLookAhead, "Auto"), text(VideoRCLookAhead, "40")),
            replace(value(Convert_AdvancedQcompress, 60), value(Convert_AdvancedQcompress, 50)),
            without(select(VideoBFrames, 6))});

// PassThru is offered in VideoCodecs but has no steps of its own here.
constexpr CodecBranch VideoBranches[] = {
    {"MPEG2VIDEO", MPEG2VIDEO}, {"MPEG1VIDEO", MPEG1VIDEO}, {"H264", H264}, {"MPEG4", MPEG4}, {"H265", H265},
};

// Audio.
constexpr T MPEG2Codecs[] = {"PassThru", "AC3", "AAC", "MP3", "MP2", "SMPTE 302M", "PCM_S16BE", "PCM_DVD", "DTS"};
// Order matters: AudioMPEG1 starts on codecRow 3, which counts from 0 and so lands on MP2. A codec
// added ahead of it would shift the start.
constexpr T MPEG1Codecs[] = {"PassThru", "AAC", "MP3", "MP2", "SMPTE 302M"};
// Serves H.265 video too, through AudioH264.
constexpr T H264Codecs[] = {"PassThru", "AC3", "AAC", "EAC3", "PCM_S16BE", "PCM_DVD", "DTS"};
// AudioMPEG4 starts on codecRow 2 of this list, MP3.
constexpr T MPEG4Codecs[] = {"PassThru", "AAC", "MP3", "SMPTE 302M"};
constexpr T MonoStereo[] = {"Mono", "Stereo"};

// The same codecs, rates and bitrate box as AudioMPEG2. The two differ only in keepStoredCodec,
// which is turned off there and left at its default for a copied video, so they can't be merged
// into one offer.
constexpr auto AudioPassThru =
    steps::audio({.codecs = MPEG2Codecs, .sampleRates = rows::SampleRates, .enableBitrate = true});
constexpr auto AudioMPEG2 = steps::audio(
    {.codecs = MPEG2Codecs, .sampleRates = rows::SampleRates, .enableBitrate = true, .keepStoredCodec = false});
// The program stream muxer takes no AAC ("Unsupported audio codec. Must be
// one of mp1, mp2, mp3, 16-bit pcm_dvd, pcm_s16be, ac3 or dts."): MPEG-1
// video starts on MP2, MPEG-4 video on MP3.
constexpr auto AudioMPEG1 = steps::audio({.codecs = MPEG1Codecs,
                                          .codecRow = 3,
                                          .sampleRates = rows::SampleRatesTo48k,
                                          .channels = MonoStereo,
                                          .channelRow = 1,
                                          .enableBitrate = true,
                                          .keepStoredCodec = false});
// No codecRow is given, so the start row is the default of the offer. The bitrate box isn't asked
// for either, unlike in the three offers above.
constexpr auto AudioH264 = steps::audio({.codecs = H264Codecs,
                                         .sampleRates = rows::SampleRatesHigh,
                                         .keepStoredCodec = false,
                                         .advanced = AudioAdvanced::LoopOff});
constexpr auto AudioMPEG4 = steps::audio({.codecs = MPEG4Codecs,
                                          .codecRow = 2,
                                          .sampleRates = rows::SampleRates,
                                          .keepStoredCodec = false,
                                          .advanced = AudioAdvanced::MotionEstimationEPZS});

// H.265 video shares the H.264 offer. Each codec in VideoCodecs has a key here, so the default
// codec is needed only where the video codec itself is not used for the lookup.
constexpr CodecBranch AudioBranches[] = {
    {"PassThru", AudioPassThru}, {"MPEG2VIDEO", AudioMPEG2}, {"MPEG1VIDEO", AudioMPEG1},
    {"H264", AudioH264},         {"MPEG4", AudioMPEG4},      {"H265", AudioH264},
};

} // namespace

const VideoRuleSet MPEGPSVideoRules{"ApplyMPEGPSVideoRules", Extensions, VideoCodecs, VideoBranches};
// The rule set points at the video rules so that a video codec without an audio branch can be
// checked against the offered ones before the default, "MPEG2VIDEO", is used for it.
const AudioRuleSet MPEGPSAudioRules{"ApplyMPEGPSAudioRules", AudioBranches, &MPEGPSVideoRules, "MPEG2VIDEO"};

} // namespace kestrova
