// The AVI container's audio rules.

#include "rules/audio_steps.h"
#include "rules/rule_controls.h"
#include "rules/rule_lists.h"
#include "rules/rule_sets.h"

namespace kestrova {

namespace {

using namespace ctl;
using T = std::string_view;
using steps::AudioAdvanced;

// Shared by the H.264 and H.265 offers; both start on row 1, AAC, when the stream's stored codec
// is not listed.
constexpr T H264Codecs[] = {"PassThru",  "AAC",       "AC3",       "EAC3", "PCM_S16LE",
                            "PCM_S24LE", "PCM_S32LE", "PCM_S64LE", "DTS"};
// Four offers index this list with different rows: MPEG4 and MJPEG take row 1 (AAC), MSMPEG4 row 3
// (AC3), raw video row 4 (PCM_S16LE). Inserting or moving a codec shifts the start of each, so
// check their codecRow values together.
constexpr T MPEG4Codecs[] = {"PassThru", "AAC", "MP3", "AC3", "PCM_S16LE", "PCM_S24LE", "PCM_S32LE", "PCM_S64LE"};
constexpr T XvidCodecs[] = {"PassThru", "MP3", "AC3", "PCM_S16LE", "PCM_S24LE", "PCM_S32LE", "PCM_S64LE"};
constexpr T DVCodecs[] = {"PassThru", "AAC", "PCM_S16LE", "PCM_S24LE", "PCM_S32LE", "PCM_S64LE"};
constexpr T HuffyuvCodecs[] = {"PassThru", "AC3", "PCM_S16LE", "PCM_S24LE", "PCM_S32LE", "PCM_S64LE"};
constexpr T PCMCodecs[] = {"PassThru", "PCM_S16LE", "PCM_S24LE", "PCM_S32LE", "PCM_S64LE"};
constexpr T AMVCodecs[] = {"PassThru", "MP3", "PCM_S16LE"};
// The PCM rows come first so that the default row 1 is PCM_S16LE; AAC, ALAC and FLAC are there to
// be chosen or kept from the stream.
constexpr T HapCodecs[] = {"PassThru", "PCM_S16LE", "PCM_S24LE", "PCM_S32LE", "PCM_S64LE", "AAC", "ALAC", "FLAC"};
// A list of one row, without "Original": row 0 is then the fixed value, so DV always gets 48000Hz
// and, from the list below, Stereo.
constexpr T Rate48k[] = {"48000Hz"};
constexpr T Stereo[] = {"Stereo"};
constexpr T AMVRates[] = {"Original", "22050Hz"};
constexpr T AMVChannels[] = {"Original", "Mono"};

constexpr auto aH264 =
    steps::audio({.codecs = H264Codecs, .sampleRates = rows::SampleRatesHigh, .advanced = AudioAdvanced::LoopOff});
// Differs from aH264 only by enabling the bitrate control, which brings it to seven steps, all
// that StepList<7> is sized for. A further step in steps::audio needs a larger list.
constexpr auto aH265 = steps::audio({.codecs = H264Codecs,
                                     .sampleRates = rows::SampleRatesHigh,
                                     .enableBitrate = true,
                                     .advanced = AudioAdvanced::LoopOff});
// The motion estimation step is made here because leavingAdvanced in the AVI video rules strips
// that same step from the MSMPEG4 and MPEG4 video lists.
constexpr auto aMSMPEG4 = steps::audio({.codecs = MPEG4Codecs,
                                        .codecRow = 3,
                                        .sampleRates = rows::SampleRates,
                                        .enableBitrate = true,
                                        .advanced = AudioAdvanced::MotionEstimationEPZS});
constexpr auto aMPEG4 = steps::audio({.codecs = MPEG4Codecs,
                                      .sampleRates = rows::SampleRates,
                                      .enableBitrate = true,
                                      .advanced = AudioAdvanced::MotionEstimationEPZS});
// Row 2 is AC3: a stored MP3 is kept, while a stored AAC, which this list lacks, gives AC3.
constexpr auto aXvid = steps::audio({.codecs = XvidCodecs, .codecRow = 2, .sampleRates = rows::SampleRatesHigh});
constexpr auto aDV = steps::audio({.codecs = DVCodecs, .codecRow = 2, .sampleRates = Rate48k, .channels = Stereo});
constexpr auto aMJPEG = steps::audio({.codecs = MPEG4Codecs, .sampleRates = rows::SampleRatesHigh});
constexpr auto aHuffyuv = steps::audio({.codecs = HuffyuvCodecs, .sampleRates = rows::SampleRatesHigh});
constexpr auto aPCM = steps::audio({.codecs = PCMCodecs, .sampleRates = rows::SampleRatesHigh});
// 16-bit PCM: AVI takes no 8-bit PCM from ffmpeg's wav tags ("Operation
// not permitted"), and no list offers it.
constexpr auto aRaw = steps::audio({.codecs = MPEG4Codecs, .codecRow = 4, .sampleRates = rows::SampleRatesHigh});
// Starts on row 1 of its own lists, so 22050Hz and Mono rather than "Original", with MP3 as the
// codec.
constexpr auto aAMV = steps::audio({.codecs = AMVCodecs,
                                    .sampleRates = AMVRates,
                                    .sampleRateRow = 1,
                                    .bitrateRow = 1,
                                    .channels = AMVChannels,
                                    .channelRow = 1});
constexpr auto aHap = steps::audio({.codecs = HapCodecs, .sampleRates = rows::SampleRatesHigh});

// The keys must match the names in the AVI video codec list letter for letter, "CINEFORM HD" with
// its space included. A video codec added there needs a row here too.
constexpr CodecBranch AudioBranches[] = {
    {"PassThru", aH264},   {"H264", aH264},   {"H264RGB", aH264},    {"H265", aH265},  {"MSMPEG4", aMSMPEG4},
    {"MPEG4", aMPEG4},     {"XVID", aXvid},   {"DX50", aXvid},       {"DVVIDEO", aDV}, {"MJPEG", aMJPEG},
    {"HUFFYUV", aHuffyuv}, {"UTVIDEO", aPCM}, {"RAWVIDEO", aRaw},    {"AMV", aAMV},    {"FFV1", aRaw},
    {"HAP", aHap},         {"AV1", aHap},     {"CINEFORM HD", aPCM},
};

} // namespace

const AudioRuleSet AVIAudioRules{"ApplyAVIAudioRules", AudioBranches, &AVIVideoRules, "MSMPEG4"};

} // namespace kestrova
