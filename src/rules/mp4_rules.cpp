// The MP4 container's rules.

#include "rules/common_steps.h"
#include "rules/rule_controls.h"
#include "rules/rule_lists.h"
#include "rules/rule_sets.h"

#include <array>

namespace kestrova {

namespace {

using namespace ctl;
using T = std::string_view;

constexpr T Extensions[] = {".mp4", ".m4v", ".h264", ".hevc"};
constexpr T VideoCodecs[] = {"PassThru", "H264", "H264RGB", "H265", "MPEG2VIDEO", "MPEG4", "MJPEG", "AV1"};

// The two H.264 branches differ in the pixel format alone.
constexpr std::array<RuleStep, 16> h264Steps(int pixelFormatRow)
{
    return {
        fill(VideoResolution, rows::Resolutions, 1),
        fill(VideoBitrateManual, rows::VideoBitrates, 3),
        fill(VideoFPS, rows::FrameRates, 0),
        value(VideoCRF, 20),
        value(VideoQVideo, -1),
        select(Convert_AdvancedTrellis, 1),
        text(VideoGOPSize, "Auto"),
        text(VideoRCLookAhead, "Auto"),
        value(VideoKeyintMin, 0),
        value(Convert_AdvancedQcompress, 50),
        check(Convert_AdvancedGOPAutoSet, true),
        select(VideoMotionEstimation, 7),
        select(Convert_VideoPixFormat, pixelFormatRow),
        select(VideoBitRatePreset, 5),
        select(VideoBFrames, 5),
        text(VideoFOURCC, ""),
    };
}
constexpr auto H264 = h264Steps(3);
constexpr auto H264RGB = h264Steps(10);

constexpr RuleStep H265[] = {
    fill(VideoResolution, rows::Resolutions, 1),
    fill(VideoBitrateManual, rows::VideoBitrates, 3),
    fill(VideoFPS, rows::FrameRates, 0),
    value(VideoCRF, 25),
    select(Convert_AdvancedTrellis, 1),
    text(VideoGOPSize, "Auto"),
    value(VideoKeyintMin, 0),
    check(Convert_AdvancedGOPAutoSet, true),
    text(VideoRCLookAhead, "Auto"),
    value(Convert_AdvancedQcompress, 60),
    select(VideoMotionEstimation, 7),
    select(Convert_VideoPixFormat, 3),
    check(Convert_AdvancedLoop, false),
    select(VideoBitRatePreset, 5),
    value(VideoX265EMRange, 57),
    select(VideoX265ME, 1),
    select(VideoX265SUBME, 2),
    select(VideoBFrames, 6),
    select(Videox265Preset, 4),
    text(VideoFOURCC, "hvc1"),
    value(VideoQVideo, -1),
};

constexpr RuleStep MJPEG[] = {
    fill(VideoResolution, rows::Resolutions, 1),
    fill(VideoBitrateManual, rows::VideoBitrates, 3),
    fill(VideoFPS, rows::FrameRates, 0),
    value(VideoCRF, -1),
    value(VideoQVideo, -1),
    check(Convert_AdvancedLoop, false),
    select(Convert_AdvancedTrellis, 0),
    select(VideoBFrames, 0),
    select(VideoMotionEstimation, 0),
    select(VideoBitRatePreset, 5),
    text(VideoFOURCC, ""),
};

constexpr CodecBranch VideoBranches[] = {
    {"H264", H264},
    {"H264RGB", H264RGB},
    {"H265", H265},
    {"MPEG2VIDEO", steps::Mpeg2VideoSteps},
    {"MPEG4", steps::Mpeg4Steps},
    {"MJPEG", MJPEG},
    {"AV1", steps::Av1Steps},
};

// Audio.
constexpr T PassThruAudioCodecs[] = {"PassThru", "AAC", "AC3", "EAC3", "MP3", "TRUEHD", "ALAC", "FLAC"};
constexpr T AudioCodecs[] = {"PassThru", "AAC", "AC3", "EAC3", "MP3", "MP2", "TRUEHD", "ALAC", "FLAC"};
constexpr T MPEG2AudioCodecs[] = {"PassThru", "AAC",       "MP3",    "MP2",  "AC3",
                                  "EAC3",     "PCM_S16LE", "TRUEHD", "ALAC", "FLAC"};
constexpr T MJPEGAudioCodecs[] = {"PassThru", "AAC", "MP3", "AC3", "EAC3", "MP2", "TRUEHD", "ALAC", "FLAC"};

constexpr RuleStep AudioPassThru[] = {
    select(Convert_AudioSync, 1),
    storedCodec(Convert_AudioCodec, PassThruAudioCodecs, 1),
    fill(Convert_AudioSampleRate, rows::SampleRates, 0),
    fill(Convert_AudioBitrate, rows::AudioBitrates, 0),
    fill(Convert_AudioChannels, rows::Channels, 0),
};
constexpr RuleStep AudioH264[] = {
    select(Convert_AudioSync, 1),
    storedCodec(Convert_AudioCodec, AudioCodecs, 1),
    fill(Convert_AudioSampleRate, rows::SampleRates, 0),
    fill(Convert_AudioBitrate, rows::AudioBitrates, 0),
    fill(Convert_AudioChannels, rows::Channels, 0),
};
// Also the MPEG-4 video's.
constexpr RuleStep AudioH265[] = {
    select(Convert_AudioSync, 1),
    storedCodec(Convert_AudioCodec, AudioCodecs, 1),
    fill(Convert_AudioSampleRate, rows::SampleRates, 0),
    fill(Convert_AudioBitrate, rows::AudioBitrates, 0),
    enable(Convert_AudioBitrate, true),
    fill(Convert_AudioChannels, rows::Channels, 0),
};
constexpr RuleStep AudioMPEG2VIDEO[] = {
    select(Convert_AudioSync, 1),
    storedCodec(Convert_AudioCodec, MPEG2AudioCodecs, 1),
    fill(Convert_AudioSampleRate, rows::SampleRatesHigh, 0),
    fill(Convert_AudioBitrate, rows::AudioBitrates, 0),
    enable(Convert_AudioBitrate, true),
    fill(Convert_AudioChannels, rows::Channels, 0),
};
// Also the AV1 video's.
constexpr RuleStep AudioMJPEG[] = {
    select(Convert_AudioSync, 1),
    storedCodec(Convert_AudioCodec, MJPEGAudioCodecs, 1),
    fill(Convert_AudioSampleRate, rows::SampleRates, 0),
    fill(Convert_AudioBitrate, rows::AudioBitrates, 0),
    fill(Convert_AudioChannels, rows::Channels, 0),
};

constexpr CodecBranch AudioBranches[] = {
    {"PassThru", AudioPassThru},     {"H264", AudioH264},  {"H264RGB", AudioH264}, {"H265", AudioH265},
    {"MPEG2VIDEO", AudioMPEG2VIDEO}, {"MPEG4", AudioH265}, {"MJPEG", AudioMJPEG},  {"AV1", AudioMJPEG},
};

} // namespace

const VideoRuleSet MP4VideoRules{"ApplyMP4VideoRules", Extensions, VideoCodecs, VideoBranches};
const AudioRuleSet MP4AudioRules{"ApplyMP4AudioRules", AudioBranches, &MP4VideoRules, "H264"};

} // namespace kestrova
