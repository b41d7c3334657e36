// The MKV container's rules.

#include "rules/audio_steps.h"
#include "rules/codec_steps.h"
#include "rules/rule_controls.h"
#include "rules/rule_lists.h"
#include "rules/rule_sets.h"

#include <initializer_list>

namespace kestrova {

namespace {

using namespace ctl;
using T = std::string_view;

// ".yuv" and ".mka" belong to this container's rules as well as ".mkv".
constexpr T Extensions[] = {".mkv", ".yuv", ".mka"};
constexpr T VideoCodecs[] = {"PassThru", "H264", "H264RGB", "H265", "MPEG1VIDEO", "MPEG2VIDEO", "MPEG4",
                             "VP8",      "VP9",  "THEORA",  "XVID", "HUFFYUV",    "PRORES",     "QUICKTIME RLE",
                             "RAWVIDEO", "FFV1", "AV1",     "HAP",  "JPEG-LS"};

// Shares its name with rows::MPEG1FrameRates, which it replaces in the MPEG-1 steps below; the
// rows:: prefix tells the two apart. "24fps" stands last, at row 7, out of numeric order.
constexpr T MPEG1FrameRates[] = {"Original",      "20fps", "23.976fps NTSC", "25fps PAL",
                                 "29.97fps NTSC", "50fps", "59.94fps",       "24fps"};

// Only the motion estimation step goes; the rest follows the shared MPEG-2 steps, so changes there
// reach this container.
constexpr auto MPEG2VIDEO = edited(steps::Mpeg2VideoSteps, {without(select(VideoMotionEstimation, 0))});

constexpr auto MPEG1VIDEO = edited(
    steps::Mpeg1VideoSteps, {replace(fill(VideoFPS, rows::MPEG1FrameRates, 0), fill(VideoFPS, MPEG1FrameRates, 0))});

// Leaves out motion estimation and sets direct prediction to row 0 directly behind the preset
// step.
constexpr auto MPEG4 = edited(steps::Mpeg4Steps,
                              {without(select(VideoMotionEstimation, 0)),
                               after(select(VideoBitRatePreset, 5), select(VideoDirectPrediction, 0))});

// Changes the order only: the CRF and pixel format steps come to stand together, with their values
// as before.
constexpr auto JPEGLS = edited(steps::JpegLsSteps, {moveAfter(value(VideoCRF, 20), select(Convert_VideoPixFormat, 0))});

// Each text in VideoCodecs has one branch here, "PassThru" included. The order differs from that
// list, so the text and not the row ties the two together. "RAWVIDEO" and "FFV1" share one list of
// steps, and an edit meant for one of them needs a list of its own.
constexpr CodecBranch VideoBranches[] = {
    {"PassThru", steps::NoTagSteps},
    {"HAP", steps::HapSteps},
    {"H264", steps::H264Steps},
    {"H264RGB", steps::H264RgbSteps},
    {"H265", steps::H265Steps},
    {"MPEG2VIDEO", MPEG2VIDEO},
    {"MPEG1VIDEO", MPEG1VIDEO},
    {"MPEG4", MPEG4},
    {"THEORA", steps::TheoraSteps},
    {"XVID", steps::XvidSteps},
    {"VP8", steps::Vp8Steps},
    {"VP9", steps::Vp9Steps},
    {"HUFFYUV", steps::HuffyuvSteps},
    {"PRORES", steps::ProresSteps},
    {"QUICKTIME RLE", steps::QuickTimeRleSteps},
    {"RAWVIDEO", steps::RawVideoSteps},
    {"FFV1", steps::RawVideoSteps},
    {"AV1", steps::Av1Steps},
    {"JPEG-LS", JPEGLS},
};

// Audio.
constexpr T H264Codecs[] = {"PassThru", "AAC", "AC3", "EAC3", "PCM_S16LE", "PCM_S24LE", "PCM_S32LE", "PCM_S64LE",
                            "DTS",      "MP2", "MP3", "OGG",  "OPUS",      "FLAC",      "TRUEHD"};
constexpr T MPEG2Codecs[] = {"PassThru", "AAC", "MP3", "MP2", "AC3", "PCM_S16LE", "DTS"};
// Used for MPEG-1 and for MPEG-4, through aMPEG1 and aMPEG4.
constexpr T MPEG1Codecs[] = {"PassThru", "AAC", "MP3", "MP2"};
constexpr T TheoraCodecs[] = {"PassThru", "OGG", "OPUS"};
constexpr T XvidCodecs[] = {"PassThru", "MP3", "AC3", "PCM_S16LE"};
constexpr T HuffyuvCodecs[] = {"PassThru", "AC3", "PCM_S16LE", "PCM_S24LE", "PCM_S32LE", "PCM_S64LE", "FLAC", "TRUEHD"};
constexpr T ProresCodecs[] = {"PassThru", "ALAC", "PCM_S16LE", "PCM_S24LE", "PCM_S32LE", "PCM_S64LE",
                              "TRUEHD",   "FLAC", "MP3",       "VORBIS",    "OPUS"};
constexpr T RLECodecs[] = {"PassThru", "AAC"};
constexpr T RawCodecs[] = {"PassThru",  "AAC",       "MP3",  "AC3",  "PCM_S16LE", "PCM_S24LE",
                           "PCM_S32LE", "PCM_S64LE", "OPUS", "FLAC", "TRUEHD"};
// The same eleven codecs as RawCodecs, with only the last three in another order; row 4 is
// "PCM_S16LE" in both.
constexpr T FFV1Codecs[] = {"PassThru",  "AAC",       "MP3",    "AC3",  "PCM_S16LE", "PCM_S24LE",
                            "PCM_S32LE", "PCM_S64LE", "TRUEHD", "OPUS", "FLAC"};
constexpr T HapCodecs[] = {"PassThru", "PCM_S16LE", "PCM_S24LE", "PCM_S32LE", "PCM_S64LE",
                           "AAC",      "TRUEHD",    "ALAC",      "FLAC"};
// The only bitrate list given in this container; the other audio lists leave the field at its
// default.
constexpr T TheoraBitrates[] = {"Original",  "96kbit/s",  "128kbit/s", "160kbit/s",
                                "192kbit/s", "256kbit/s", "320kbit/s", "512kbit/s"};
constexpr T MonoStereo[] = {"Mono", "Stereo"};

constexpr auto aH264 = steps::audio({.codecs = H264Codecs, .sampleRates = rows::SampleRatesHigh});
// Differs from aH264 only in enableBitrate.
constexpr auto aH265 =
    steps::audio({.codecs = H264Codecs, .sampleRates = rows::SampleRatesHigh, .enableBitrate = true});
constexpr auto aMPEG2 =
    steps::audio({.codecs = MPEG2Codecs, .sampleRates = rows::SampleRatesHigh, .enableBitrate = true});
// Channel row 1 is "Stereo", as MonoStereo has no "Original" row before its two entries.
constexpr auto aMPEG1 = steps::audio({.codecs = MPEG1Codecs,
                                      .sampleRates = rows::SampleRatesTo48k,
                                      .channels = MonoStereo,
                                      .channelRow = 1,
                                      .enableBitrate = true});
constexpr auto aMPEG4 = steps::audio({.codecs = MPEG1Codecs, .sampleRates = rows::SampleRates, .enableBitrate = true});
constexpr auto aTheora =
    steps::audio({.codecs = TheoraCodecs, .sampleRates = rows::SampleRatesTo48k, .bitrates = TheoraBitrates});
// Codec row 2 is "AC3" here. The number counts within the codec list given beside it, so the same
// 2 in aProres means "PCM_S16LE".
constexpr auto aXvid = steps::audio({.codecs = XvidCodecs, .codecRow = 2, .sampleRates = rows::SampleRatesHigh});
constexpr auto aHuffyuv = steps::audio({.codecs = HuffyuvCodecs, .sampleRates = rows::SampleRatesHigh});
constexpr auto aProres = steps::audio({.codecs = ProresCodecs, .codecRow = 2, .sampleRates = rows::SampleRatesHigh});
constexpr auto aRLE = steps::audio({.codecs = RLECodecs, .sampleRates = rows::SampleRatesHigh, .enableBitrate = true});
// Matroska takes no 8-bit PCM ("No wav codec tag found for codec pcm_s8"):
// no list offers it, and these three default to 16-bit PCM.
constexpr auto aRaw = steps::audio({.codecs = RawCodecs, .codecRow = 4, .sampleRates = rows::SampleRatesHigh});
// Row 4 is counted past "PassThru", "AAC", "MP3" and "AC3"; a codec inserted before "PCM_S16LE"
// needs this number raised.
constexpr auto aFFV1 = steps::audio({.codecs = FFV1Codecs, .codecRow = 4, .sampleRates = rows::SampleRatesHigh});
constexpr auto aHap = steps::audio({.codecs = HapCodecs, .sampleRates = rows::SampleRatesHigh});

// Looked up by video codec. Several share a list: "H264RGB" and "PassThru" take H264's, "VP8" and
// "VP9" Theora's, and "AV1" that of HAP. Changing a shared constant therefore changes what is
// offered beside all of its codecs.
constexpr CodecBranch AudioBranches[] = {
    {"PassThru", aH264},    {"H264", aH264},       {"H264RGB", aH264},  {"H265", aH265},         {"MPEG2VIDEO", aMPEG2},
    {"MPEG1VIDEO", aMPEG1}, {"MPEG4", aMPEG4},     {"THEORA", aTheora}, {"XVID", aXvid},         {"VP8", aTheora},
    {"VP9", aTheora},       {"HUFFYUV", aHuffyuv}, {"PRORES", aProres}, {"QUICKTIME RLE", aRLE}, {"RAWVIDEO", aRaw},
    {"FFV1", aFFV1},        {"HAP", aHap},         {"AV1", aHap},
};

} // namespace

const VideoRuleSet MKVVideoRules{"ApplyMKVVideoRules", Extensions, VideoCodecs, VideoBranches};
// The pointer ties the audio rules to this container's video rules; "H264" is a key in both
// tables.
const AudioRuleSet MKVAudioRules{"ApplyMKVAudioRules", AudioBranches, &MKVVideoRules, "H264"};

} // namespace kestrova
