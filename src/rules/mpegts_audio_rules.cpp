// The MPEG transport stream container's audio rules.

#include "rules/rule_controls.h"
#include "rules/rule_lists.h"
#include "rules/rule_sets.h"

namespace kestrova {

namespace {

using namespace ctl;
using T = std::string_view;

constexpr T MPEG2Codecs[] = {"PassThru", "AC3", "AAC", "MP3", "MP2", "SMPTE 302M", "OPUS", "PCM_S16BE"};
constexpr T MPEG1Codecs[] = {"PassThru", "AAC", "MP3", "MP2", "SMPTE 302M", "OPUS"};
constexpr T H264Codecs[] = {"PassThru",  "AAC",       "AC3",       "EAC3", "MP2", "MP3",
                            "PCM_S16BE", "PCM_S24BE", "PCM_S32BE", "DTS",  "OPUS"};
constexpr T MPEG4Codecs[] = {"PassThru", "AAC", "MP3", "SMPTE 302M", "OPUS", "DTS"};
constexpr T H265Codecs[] = {"PassThru",  "AAC",       "AC3",       "EAC3", "MP2", "MP3",
                            "PCM_S16LE", "PCM_S24BE", "PCM_S32BE", "DTS",  "OPUS"};
constexpr T MonoStereo[] = {"Mono", "Stereo"};

// Only the copied stream keeps its stored codec; the others start on a
// fixed row. 48 kHz and 384 kbit/s, the bitrate box enabled.
constexpr RuleStep PassThru[] = {
    select(Convert_AudioSync, 1),
    storedCodec(Convert_AudioCodec, MPEG2Codecs, 1),
    fill(Convert_AudioSampleRate, rows::SampleRates, 4),
    fill(Convert_AudioBitrate, rows::AudioBitrates, 8),
    enable(Convert_AudioBitrate, true),
    fill(Convert_AudioChannels, rows::Channels, 0),
};
constexpr RuleStep MPEG2VIDEO[] = {
    select(Convert_AudioSync, 1),
    fill(Convert_AudioCodec, MPEG2Codecs, 1),
    fill(Convert_AudioSampleRate, rows::SampleRates, 4),
    fill(Convert_AudioBitrate, rows::AudioBitrates, 8),
    enable(Convert_AudioBitrate, true),
    fill(Convert_AudioChannels, rows::Channels, 0),
};
constexpr RuleStep MPEG1VIDEO[] = {
    select(Convert_AudioSync, 1),
    fill(Convert_AudioCodec, MPEG1Codecs, 2),
    fill(Convert_AudioSampleRate, rows::SampleRatesTo48k, 4),
    fill(Convert_AudioBitrate, rows::AudioBitrates, 8),
    enable(Convert_AudioBitrate, true),
    fill(Convert_AudioChannels, MonoStereo, 1),
};
constexpr RuleStep H264[] = {
    select(Convert_AudioSync, 1),
    check(Convert_AdvancedLoop, false),
    fill(Convert_AudioCodec, H264Codecs, 2),
    fill(Convert_AudioSampleRate, rows::SampleRates, 4),
    fill(Convert_AudioBitrate, rows::AudioBitrates, 8),
    fill(Convert_AudioChannels, rows::Channels, 0),
};
constexpr RuleStep MPEG4[] = {
    select(Convert_AudioSync, 1),
    select(VideoMotionEstimation, 0),
    fill(Convert_AudioCodec, MPEG4Codecs, 2),
    fill(Convert_AudioSampleRate, rows::SampleRates, 4),
    fill(Convert_AudioBitrate, rows::AudioBitrates, 8),
    enable(Convert_AudioBitrate, true),
    fill(Convert_AudioChannels, rows::Channels, 0),
};
constexpr RuleStep H265[] = {
    select(Convert_AudioSync, 1),
    check(Convert_AdvancedLoop, false),
    fill(Convert_AudioCodec, H265Codecs, 2),
    fill(Convert_AudioSampleRate, rows::SampleRates, 4),
    fill(Convert_AudioBitrate, rows::AudioBitrates, 8),
    enable(Convert_AudioBitrate, true),
    fill(Convert_AudioChannels, rows::Channels, 0),
};

constexpr CodecBranch AudioBranches[] = {
    {"PassThru", PassThru}, {"MPEG2VIDEO", MPEG2VIDEO}, {"MPEG1VIDEO", MPEG1VIDEO},
    {"H264", H264},         {"H264RGB", H264},          {"MPEG4", MPEG4},
    {"H265", H265},
};

} // namespace

const AudioRuleSet MPEGTSAudioRules{"ApplyMPEGTSAudioRules", AudioBranches, &MPEGTSVideoRules, "MPEG2VIDEO"};

} // namespace kestrova
