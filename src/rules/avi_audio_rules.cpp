// The AVI container's audio rules.

#include "rules/rule_controls.h"
#include "rules/rule_lists.h"
#include "rules/rule_sets.h"

namespace kestrova {

namespace {

using namespace ctl;
using T = std::string_view;

constexpr T H264Codecs[] = {"PassThru",  "AAC",       "AC3",       "EAC3", "PCM_S16LE",
                            "PCM_S24LE", "PCM_S32LE", "PCM_S64LE", "DTS"};
constexpr T MPEG4Codecs[] = {"PassThru", "AAC", "MP3", "AC3", "PCM_S16LE", "PCM_S24LE", "PCM_S32LE", "PCM_S64LE"};
constexpr T XvidCodecs[] = {"PassThru", "MP3", "AC3", "PCM_S16LE", "PCM_S24LE", "PCM_S32LE", "PCM_S64LE"};
constexpr T DVCodecs[] = {"PassThru", "AAC", "PCM_S16LE", "PCM_S24LE", "PCM_S32LE", "PCM_S64LE"};
constexpr T HuffyuvCodecs[] = {"PassThru", "AC3", "PCM_S16LE", "PCM_S24LE", "PCM_S32LE", "PCM_S64LE"};
constexpr T PCMCodecs[] = {"PassThru", "PCM_S16LE", "PCM_S24LE", "PCM_S32LE", "PCM_S64LE"};
constexpr T AMVCodecs[] = {"PassThru", "MP3", "PCM_S16LE"};
constexpr T HapCodecs[] = {"PassThru", "PCM_S16LE", "PCM_S24LE", "PCM_S32LE", "PCM_S64LE", "AAC", "ALAC", "FLAC"};
constexpr T Rate48k[] = {"48000Hz"};
constexpr T Stereo[] = {"Stereo"};
constexpr T AMVRates[] = {"Original", "22050Hz"};
constexpr T AMVChannels[] = {"Original", "Mono"};

enum class Advanced { None, LoopOff, MotionEstimationEPZS };

// The sync row, an advanced option for some codecs, the codec list with its
// default row, the sample rates, bitrates (enabled again for some) and
// channels with their rows.
constexpr StepList<7> audio(RowList codecs, int defaultRow, Advanced advanced = Advanced::None,
                            RowList sampleRates = rows::SampleRatesHigh, bool enableBitrate = false,
                            RowList channels = rows::Channels, int row = 0)
{
    StepList<7> s;
    s.add(select(Convert_AudioSync, 1));
    if (advanced == Advanced::LoopOff)
        s.add(check(Convert_AdvancedLoop, false));
    if (advanced == Advanced::MotionEstimationEPZS)
        s.add(select(VideoMotionEstimation, 0));
    s.add(storedCodec(Convert_AudioCodec, codecs, defaultRow));
    s.add(fill(Convert_AudioSampleRate, sampleRates, row));
    s.add(fill(Convert_AudioBitrate, rows::AudioBitrates, row));
    if (enableBitrate)
        s.add(enable(Convert_AudioBitrate, true));
    s.add(fill(Convert_AudioChannels, channels, row));
    return s;
}

constexpr auto aH264 = audio(H264Codecs, 1, Advanced::LoopOff);
constexpr auto aH265 = audio(H264Codecs, 1, Advanced::LoopOff, rows::SampleRatesHigh, true);
constexpr auto aMSMPEG4 = audio(MPEG4Codecs, 3, Advanced::MotionEstimationEPZS, rows::SampleRates, true);
constexpr auto aMPEG4 = audio(MPEG4Codecs, 1, Advanced::MotionEstimationEPZS, rows::SampleRates, true);
constexpr auto aXvid = audio(XvidCodecs, 2);
constexpr auto aDV = audio(DVCodecs, 2, Advanced::None, Rate48k, false, Stereo);
constexpr auto aMJPEG = audio(MPEG4Codecs, 1);
constexpr auto aHuffyuv = audio(HuffyuvCodecs, 1);
constexpr auto aPCM = audio(PCMCodecs, 1);
// 16-bit PCM: AVI takes no 8-bit PCM from ffmpeg's wav tags ("Operation
// not permitted"), and no list offers it.
constexpr auto aRaw = audio(MPEG4Codecs, 4);
constexpr auto aAMV = audio(AMVCodecs, 1, Advanced::None, AMVRates, false, AMVChannels, 1);
constexpr auto aHap = audio(HapCodecs, 1);

constexpr CodecBranch AudioBranches[] = {
    {"PassThru", aH264},   {"H264", aH264},   {"H264RGB", aH264},    {"H265", aH265},  {"MSMPEG4", aMSMPEG4},
    {"MPEG4", aMPEG4},     {"XVID", aXvid},   {"DX50", aXvid},       {"DVVIDEO", aDV}, {"MJPEG", aMJPEG},
    {"HUFFYUV", aHuffyuv}, {"UTVIDEO", aPCM}, {"RAWVIDEO", aRaw},    {"AMV", aAMV},    {"FFV1", aRaw},
    {"HAP", aHap},         {"AV1", aHap},     {"CINEFORM HD", aPCM},
};

} // namespace

const AudioRuleSet AVIAudioRules{"ApplyAVIAudioRules", AudioBranches, &AVIVideoRules, "MSMPEG4"};

} // namespace kestrova
