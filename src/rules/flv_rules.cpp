// The FLV container's rules.

#include "rules/codec_steps.h"
#include "rules/rule_controls.h"
#include "rules/rule_lists.h"
#include "rules/rule_sets.h"

namespace kestrova {

namespace {

using namespace ctl;
using T = std::string_view;

constexpr T Extensions[] = {".flv"};
constexpr T VideoCodecs[] = {"PassThru", "H264", "SORENSON", "SCREEN VIDEO", "SCREEN VIDEO 2"};

constexpr auto H264 =
    edited(steps::H264Steps,
           {without(value(Convert_AdvancedQcompress, 50)),
            replace(text(VideoRCLookAhead, "Auto"), text(VideoRCLookAhead, "40")),
            after(select(VideoMotionEstimation, 7), select(VideoMBD, 0)), without(select(VideoBitRatePreset, 5)),
            without(select(VideoBFrames, 5)), without(text(VideoFOURCC, ""))});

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
constexpr RuleStep ScreenVideo[] = {
    fill(VideoResolution, rows::Resolutions, 1),
    fill(VideoBitrateManual, rows::VideoBitrates, 3),
    fill(VideoFPS, rows::FrameRates, 0),
    value(VideoCRF, -1),
    value(VideoQVideo, -1),
    select(Convert_AdvancedTrellis, 1),
    text(VideoGOPSize, "240"),
    value(VideoKeyintMin, 23),
    text(VideoRCLookAhead, "40"),
    select(VideoMotionEstimation, 0),
    select(VideoMBD, 0),
    select(Convert_VideoPixFormat, 11),
    select(VideoBFrames, 0),
};

constexpr CodecBranch VideoBranches[] = {
    {"H264", H264},
    {"SORENSON", SORENSON},
    {"SCREEN VIDEO", ScreenVideo},
    {"SCREEN VIDEO 2", ScreenVideo},
};

constexpr T H264Codecs[] = {"PassThru", "AAC", "AC3", "EAC3", "PCM_S16LE", "PCM_S24LE", "DTS"};
constexpr T ScreenCodecs[] = {"PassThru", "AAC", "MP3"};
constexpr T SorensonCodecs[] = {"PassThru", "AAC", "MP3", "PCM_S16LE", "ADPCM_SWF", "SPEEX"};

constexpr StepList<6> audio(RowList codecs, RowList sampleRates)
{
    StepList<6> s;
    s.add(select(Convert_AudioSync, 1));
    s.add(check(Convert_AdvancedLoop, false));
    s.add(storedCodec(Convert_AudioCodec, codecs, 1));
    s.add(fill(Convert_AudioSampleRate, sampleRates, 0));
    s.add(fill(Convert_AudioBitrate, rows::AudioBitrates, 0));
    s.add(fill(Convert_AudioChannels, rows::Channels, 0));
    return s;
}
constexpr auto aH264 = audio(H264Codecs, rows::SampleRatesHigh);
constexpr auto aScreen = audio(ScreenCodecs, rows::SampleRates);
constexpr auto aSorenson = audio(SorensonCodecs, rows::SampleRatesHigh);

constexpr CodecBranch AudioBranches[] = {
    {"PassThru", aH264},         {"H264", aH264},         {"SCREEN VIDEO", aScreen},
    {"SCREEN VIDEO 2", aScreen}, {"SORENSON", aSorenson},
};

} // namespace

const VideoRuleSet FLVVideoRules{"ApplyFLVVideoRules", Extensions, VideoCodecs, VideoBranches};
const AudioRuleSet FLVAudioRules{"ApplyFLVAudioRules", AudioBranches, &FLVVideoRules, "SORENSON"};

} // namespace kestrova
