// The MP4 container's rules.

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

// Besides the container's own suffixes, the list holds those of bare H.264 and HEVC streams.
constexpr T Extensions[] = {".mp4", ".m4v", ".h264", ".hevc"};
constexpr T VideoCodecs[] = {"PassThru", "H264", "H264RGB", "H265", "MPEG2VIDEO", "MPEG4", "MJPEG", "AV1"};

// The edits name shared steps by control and value: VideoCRF 20 must stand in steps::H264Steps as
// written here for the new VideoQVideo step to find its place. The look-ahead step is not new, it
// only moves to stand right behind the GOP size.
constexpr auto H264 = edited(steps::H264Steps,
                             {after(value(VideoCRF, 20), value(VideoQVideo, -1)),
                              moveAfter(text(VideoGOPSize, "Auto"), text(VideoRCLookAhead, "Auto"))});

constexpr auto H264RGB = edited(steps::H264RgbSteps,
                                {after(value(VideoCRF, 20), value(VideoQVideo, -1)),
                                 moveAfter(text(VideoGOPSize, "Auto"), text(VideoRCLookAhead, "Auto"))});

// The "hvc1" tag is already set by the shared steps and serves only as the anchor; the one new
// step is VideoQVideo -1 behind it.
constexpr auto H265 = edited(steps::H265Steps, {after(text(VideoFOURCC, "hvc1"), value(VideoQVideo, -1))});

constexpr auto Mpeg4 =
    edited(steps::Mpeg4Steps, {after(select(VideoBitRatePreset, 5), select(VideoDirectPrediction, 0))});

constexpr auto MJPEG =
    edited(steps::MjpegSteps, {moveAfter(select(Convert_AdvancedTrellis, 0), select(VideoBFrames, 0))});

// A branch is found by its codec name, so the keys must match the entries of VideoCodecs, while
// their order is free.
constexpr CodecBranch VideoBranches[] = {
    {"H264", H264},   {"H264RGB", H264RGB}, {"H265", H265},           {"MPEG2VIDEO", steps::Mpeg2VideoSteps},
    {"MPEG4", Mpeg4}, {"MJPEG", MJPEG},     {"AV1", steps::Av1Steps},
};

// Audio.
constexpr T PassThruAudioCodecs[] = {"PassThru", "AAC", "AC3", "EAC3", "MP3", "TRUEHD", "ALAC", "FLAC"};
constexpr T AudioCodecs[] = {"PassThru", "AAC", "AC3", "EAC3", "MP3", "MP2", "TRUEHD", "ALAC", "FLAC"};
constexpr T MPEG2AudioCodecs[] = {"PassThru", "AAC",       "MP3",    "MP2",  "AC3",
                                  "EAC3",     "PCM_S16LE", "TRUEHD", "ALAC", "FLAC"};
// The same nine codecs as AudioCodecs in another order: row 2 is MP3 here and AC3 there, so a row
// number can't be carried from one list to the other.
constexpr T MJPEGAudioCodecs[] = {"PassThru", "AAC", "MP3", "AC3", "EAC3", "MP2", "TRUEHD", "ALAC", "FLAC"};

constexpr auto AudioPassThru = steps::audio({.codecs = PassThruAudioCodecs, .sampleRates = rows::SampleRates});
constexpr auto AudioH264 = steps::audio({.codecs = AudioCodecs, .sampleRates = rows::SampleRates});
// Also the MPEG-4 video's.
constexpr auto AudioH265 =
    steps::audio({.codecs = AudioCodecs, .sampleRates = rows::SampleRates, .enableBitrate = true});
constexpr auto AudioMPEG2VIDEO =
    steps::audio({.codecs = MPEG2AudioCodecs, .sampleRates = rows::SampleRatesHigh, .enableBitrate = true});
// Also the AV1 video's.
constexpr auto AudioMJPEG = steps::audio({.codecs = MJPEGAudioCodecs, .sampleRates = rows::SampleRates});

// The keys are video codecs, not audio codecs. Each entry of VideoCodecs has its own key here,
// PassThru included.
constexpr CodecBranch AudioBranches[] = {
    {"PassThru", AudioPassThru},     {"H264", AudioH264},  {"H264RGB", AudioH264}, {"H265", AudioH265},
    {"MPEG2VIDEO", AudioMPEG2VIDEO}, {"MPEG4", AudioH265}, {"MJPEG", AudioMJPEG},  {"AV1", AudioMJPEG},
};

} // namespace

const VideoRuleSet MP4VideoRules{"ApplyMP4VideoRules", Extensions, VideoCodecs, VideoBranches};
// "H264" picks the audio branch for an item without video. It must stay a key of AudioBranches, or
// that lookup finds nothing.
const AudioRuleSet MP4AudioRules{"ApplyMP4AudioRules", AudioBranches, &MP4VideoRules, "H264"};

} // namespace kestrova
