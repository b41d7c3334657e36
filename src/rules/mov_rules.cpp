// The MOV container's rules.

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
using steps::AudioAdvanced;

// ".dv" and ".yuv" are handled by the same rules as ".mov".
constexpr T Extensions[] = {".mov", ".dv", ".yuv"};
// The texts are also the keys of the two branch tables, so their spelling must agree exactly,
// spaces and hyphens included. Each entry but "PassThru" has a video branch.
constexpr T VideoCodecs[] = {
    "PassThru", "H264",  "H264RGB", "H265",     "MPEG1VIDEO", "MPEG2VIDEO", "MPEG4",    "DVVIDEO",
    "PRORES",   "DNxHD", "DNxHR",   "AVRP",     "R10K",       "V210",       "V308",     "V408",
    "V410",     "Y41P",  "AYUV",    "YUV4",     "HUFFYUV",    "MJPEG",      "JPEG2000", "QUICKTIME RLE",
    "SVQ1",     "FFV1",  "UTVIDEO", "RAWVIDEO", "AVUI",       "HAP",        "JPEG-LS",  "CINEFORM HD",
};

// A single row, so the fill in SVQ1 can only select row 0, "2700".
constexpr T SVQ1Bitrate[] = {"2700"};

// Adds a QVideo step of -1 directly behind the CRF step; the shared H264 steps are otherwise taken
// over whole. H264RGB gets the same edit.
constexpr auto H264 = edited(steps::H264Steps, {after(value(VideoCRF, 20), value(VideoQVideo, -1))});

constexpr auto H264RGB = edited(steps::H264RgbSteps, {after(value(VideoCRF, 20), value(VideoQVideo, -1))});

// Keeps the shared motion estimation step, which the MKV rules take out of the same list.
constexpr auto Mpeg4 =
    edited(steps::Mpeg4Steps, {after(select(VideoBitRatePreset, 5), select(VideoDirectPrediction, 0))});

// svq1 takes YUV410p only, and one bitrate.
constexpr auto SVQ1 = edited(steps::PlainSteps,
                             {without(fill(VideoBitrateManual, rows::VideoBitrates, 3)),
                              after(value(VideoQVideo, -1), select(VideoBitRatePreset, 0)),
                              after(select(VideoBitRatePreset, 0), fill(VideoBitrateManual, SVQ1Bitrate, 0)),
                              moveAfter(fill(VideoBitrateManual, SVQ1Bitrate, 0), fill(VideoFPS, rows::FrameRates, 0)),
                              after(select(VideoBitRatePreset, 5), select(Convert_VideoPixFormat, 1))});

// Offers the general resolutions instead of the DNxHD ones. The selected row stays 1, but it now
// counts in the other list.
constexpr auto DNxHR =
    edited(steps::DnxhdSteps,
           {replace(fill(VideoResolution, rows::DNxHDResolutions, 1), fill(VideoResolution, rows::Resolutions, 1))});

// Row 8 of the pixel format list, counted from "Default" as 0, is "YUV444p".
constexpr auto YUV444p = steps::plainWithPixelFormat(8);

// Row 9 is "YUV444p10le". The list is edited by hand because the QVideo step has to go as well as
// the format being added.
constexpr auto V410 = edited(
    steps::PlainSteps,
    {without(value(VideoQVideo, -1)), after(select(Convert_AdvancedTrellis, 0), select(Convert_VideoPixFormat, 9))});

// The encoders whose one format the list does not hold (gbrp10le,
// yuva444p): no format written, the encoder's own.
constexpr auto EncodersFormat = steps::plainWithPixelFormat(0);

// Row 2 is "YUV411p".
constexpr auto YUV411p = steps::plainWithPixelFormat(2);
// Raw pictures in QuickTime's own 4:2:2 ("2vuy"): a planar format's raw
// pictures are written to a file no reader opens.
constexpr auto UYVY422 = steps::plainWithPixelFormat(20);

// Row 3 is "YUV420p"; used by the "YUV4" branch.
constexpr auto YUV420p = steps::plainWithPixelFormat(3);

// The DV steps with pixel format row 20, "UYVY422", written behind the B-frame step.
constexpr auto AVUI = edited(steps::DvVideoSteps, {after(select(VideoBFrames, 0), select(Convert_VideoPixFormat, 20))});

// Row 23 is "RGBA". The format goes behind the trellis step and direct prediction behind the
// preset step, two independent places, so these edits do not rely on each other.
constexpr auto HAP = edited(steps::PlainSteps,
                            {after(select(Convert_AdvancedTrellis, 0), select(Convert_VideoPixFormat, 23)),
                             after(select(VideoBitRatePreset, 5), select(VideoDirectPrediction, 0))});

// Matched by text, so the order of the rows carries no meaning. Some lists serve several codecs:
// "V210" and "CINEFORM HD" share one, as do "FFV1" and "MJPEG", "HUFFYUV" and "UTVIDEO", and the
// four with EncodersFormat. Give a codec its own constant before changing only that codec.
constexpr CodecBranch VideoBranches[] = {
    {"H264", H264},
    {"H264RGB", H264RGB},
    {"H265", steps::H265Steps},
    {"MPEG2VIDEO", steps::Mpeg2VideoSteps},
    {"MPEG1VIDEO", steps::Mpeg1VideoSteps},
    {"QUICKTIME RLE", steps::QuickTimeRleSteps},
    {"MPEG4", Mpeg4},
    {"SVQ1", SVQ1},
    {"FFV1", steps::Ffv1Steps},
    {"PRORES", steps::ProresSteps},
    {"DNxHD", steps::DnxhdSteps},
    {"DNxHR", DNxHR},
    {"V210", steps::CineformHdSteps},
    {"V308", YUV444p},
    {"V410", V410},
    {"DVVIDEO", steps::DvVideoSteps},
    {"AVRP", EncodersFormat},
    {"R10K", EncodersFormat},
    {"MJPEG", steps::Ffv1Steps},
    {"JPEG2000", steps::Jpeg2000Steps},
    {"Y41P", YUV411p},
    {"YUV4", YUV420p},
    {"RAWVIDEO", UYVY422},
    {"HUFFYUV", steps::HuffyuvSteps},
    {"V408", EncodersFormat},
    {"AYUV", EncodersFormat},
    {"UTVIDEO", steps::HuffyuvSteps},
    {"AVUI", AVUI},
    {"HAP", HAP},
    {"JPEG-LS", steps::JpegLsSteps},
    {"CINEFORM HD", steps::CineformHdSteps},
};

// Audio.
constexpr T FullCodecs[] = {"PassThru",  "AAC",       "AC3",  "EAC3", "PCM_S8", "PCM_S16LE", "PCM_S24LE",
                            "PCM_S32LE", "PCM_S64LE", "ALAC", "DTS",  "MP2",    "MP3"};
// Row 2 is "PCM_S16LE", the row aIntermediate selects; aHUFFYUV uses the same list without naming
// a row.
constexpr T IntermediateCodecs[] = {"PassThru", "AC3", "PCM_S16LE", "PCM_S24LE", "PCM_S32LE", "PCM_S64LE"};
// "ALAC" stands before the PCM rows, so "PCM_S16LE" is row 3 here and not row 2 as in
// IntermediateCodecs.
constexpr T UncompressedCodecs[] = {"PassThru", "AC3", "ALAC", "PCM_S16LE", "PCM_S24LE", "PCM_S32LE", "PCM_S64LE"};
constexpr T PCMCodecs[] = {"PassThru", "PCM_S16LE", "PCM_S24LE", "PCM_S32LE", "PCM_S64LE"};
constexpr T MPEG2Codecs[] = {"PassThru", "AAC", "MP3", "MP2", "AC3", "PCM_S16LE"};
constexpr T MPEGCodecs[] = {"PassThru", "AAC", "MP3", "MP2"};
constexpr T AACCodecs[] = {"PassThru", "AAC"};
constexpr T SVQ1Codecs[] = {"PassThru", "AAC", "MP3"};
// Shorter than the MKV list for the same video codec: "TRUEHD" and "OPUS" are not offered here.
constexpr T PRORESCodecs[] = {"PassThru",  "ALAC", "PCM_S16LE", "PCM_S24LE", "PCM_S32LE",
                              "PCM_S64LE", "FLAC", "MP3",       "VORBIS"};
constexpr T DVCodecs[] = {"PassThru", "AAC", "PCM_S16LE", "PCM_S24LE", "PCM_S32LE", "PCM_S64LE"};
constexpr T JPEGCodecs[] = {"PassThru", "AAC", "MP3", "AC3"};
// Holds "PCM_S8", which the MKV list of this name does not, and that shifts the later PCM rows by
// one.
constexpr T RawCodecs[] = {"PassThru",  "AAC",       "MP3",       "AC3",      "PCM_S8",
                           "PCM_S16LE", "PCM_S24LE", "PCM_S32LE", "PCM_S64LE"};
constexpr T HAPCodecs[] = {"PassThru", "PCM_S16LE", "PCM_S24LE", "PCM_S32LE", "PCM_S64LE", "AAC", "ALAC", "FLAC"};
constexpr T MonoStereo[] = {"Mono", "Stereo"};
constexpr T Stereo[] = {"Stereo"};
constexpr T Rate48k[] = {"48000Hz"};

// Copied video gets the same codecs as H264, but with rows::SampleRates and without the LoopOff
// setting.
constexpr auto aPassThru = steps::audio({.codecs = FullCodecs, .sampleRates = rows::SampleRates});
constexpr auto aH264 =
    steps::audio({.codecs = FullCodecs, .sampleRates = rows::SampleRatesHigh, .advanced = AudioAdvanced::LoopOff});
constexpr auto aH265 = steps::audio({.codecs = FullCodecs,
                                     .sampleRates = rows::SampleRatesHigh,
                                     .enableBitrate = true,
                                     .advanced = AudioAdvanced::LoopOff});
// The advanced field picks one setting per list: MPEG-2 and MPEG-4 use the motion estimation one,
// H264 and H265 use LoopOff.
constexpr auto aMPEG2 = steps::audio({.codecs = MPEG2Codecs,
                                      .sampleRates = rows::SampleRatesHigh,
                                      .enableBitrate = true,
                                      .advanced = AudioAdvanced::MotionEstimationEPZS});
// Row 1 of MonoStereo is "Stereo".
constexpr auto aMPEG1 = steps::audio({.codecs = MPEGCodecs,
                                      .sampleRates = rows::SampleRatesTo48k,
                                      .channels = MonoStereo,
                                      .channelRow = 1,
                                      .enableBitrate = true});
constexpr auto aRLE = steps::audio({.codecs = AACCodecs, .sampleRates = rows::SampleRates, .enableBitrate = true});
constexpr auto aMPEG4 = steps::audio({.codecs = MPEGCodecs,
                                      .sampleRates = rows::SampleRates,
                                      .enableBitrate = true,
                                      .advanced = AudioAdvanced::MotionEstimationEPZS});
constexpr auto aSVQ1 = steps::audio({.codecs = SVQ1Codecs, .sampleRates = rows::SampleRates});
// The same codecs and rates as aRLE; only enableBitrate is left at its default.
constexpr auto aFFV1 = steps::audio({.codecs = AACCodecs, .sampleRates = rows::SampleRates});
constexpr auto aPRORES = steps::audio({.codecs = PRORESCodecs, .codecRow = 2, .sampleRates = rows::SampleRatesHigh});
// Serves "DNxHD", "DNxHR", "AVRP", "R10K" and "AVUI", each starting at row 2, "PCM_S16LE".
constexpr auto aIntermediate =
    steps::audio({.codecs = IntermediateCodecs, .codecRow = 2, .sampleRates = rows::SampleRatesHigh});
constexpr auto aUncompressed =
    steps::audio({.codecs = UncompressedCodecs, .codecRow = 3, .sampleRates = rows::SampleRatesHigh});
// The list of aUncompressed without codecRow, so the struct's default row applies instead of row
// 3.
constexpr auto aV308 = steps::audio({.codecs = UncompressedCodecs, .sampleRates = rows::SampleRatesHigh});
// One sample rate and one channel layout are offered, 48000Hz and stereo, so neither can be
// changed beside DV video. Codec row 2 is "PCM_S16LE".
constexpr auto aDV = steps::audio({.codecs = DVCodecs, .codecRow = 2, .sampleRates = Rate48k, .channels = Stereo});
constexpr auto aJPEG = steps::audio({.codecs = JPEGCodecs, .sampleRates = rows::SampleRates});
// Row 4 is "PCM_S8" in this list, while the same number in the MKV rules gives "PCM_S16LE".
constexpr auto aRAW = steps::audio({.codecs = RawCodecs, .codecRow = 4, .sampleRates = rows::SampleRatesHigh});
constexpr auto aHUFFYUV = steps::audio({.codecs = IntermediateCodecs, .sampleRates = rows::SampleRatesHigh});
constexpr auto aPCM = steps::audio({.codecs = PCMCodecs, .sampleRates = rows::SampleRatesHigh});
constexpr auto aHAP = steps::audio({.codecs = HAPCodecs, .sampleRates = rows::SampleRatesHigh});

// Keyed by video codec like VideoBranches, but grouped differently: "FFV1" and "MJPEG" share video
// steps and yet take different audio lists, so the two tables have to be checked separately when a
// codec changes.
constexpr CodecBranch AudioBranches[] = {
    {"PassThru", aPassThru},  {"H264", aH264},         {"H264RGB", aH264},
    {"H265", aH265},          {"MPEG2VIDEO", aMPEG2},  {"MPEG1VIDEO", aMPEG1},
    {"QUICKTIME RLE", aRLE},  {"MPEG4", aMPEG4},       {"SVQ1", aSVQ1},
    {"FFV1", aFFV1},          {"PRORES", aPRORES},     {"DNxHD", aIntermediate},
    {"DNxHR", aIntermediate}, {"V210", aUncompressed}, {"V308", aV308},
    {"V410", aUncompressed},  {"DVVIDEO", aDV},        {"AVRP", aIntermediate},
    {"R10K", aIntermediate},  {"MJPEG", aJPEG},        {"JPEG2000", aJPEG},
    {"Y41P", aUncompressed},  {"YUV4", aUncompressed}, {"RAWVIDEO", aRAW},
    {"HUFFYUV", aHUFFYUV},    {"V408", aUncompressed}, {"UTVIDEO", aPCM},
    {"AVUI", aIntermediate},  {"HAP", aHAP},           {"CINEFORM HD", aPCM},
};

} // namespace

const VideoRuleSet MOVVideoRules{"ApplyMOVVideoRules", Extensions, VideoCodecs, VideoBranches};
// Refers to MOVVideoRules by address, so that object is shared and not copied at this point;
// "H264" is a key in both tables.
const AudioRuleSet MOVAudioRules{"ApplyMOVAudioRules", AudioBranches, &MOVVideoRules, "H264"};

} // namespace kestrova
