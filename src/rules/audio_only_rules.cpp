// The rules of the nine audio-only output formats.

#include "rules/rule_controls.h"
#include "rules/rule_lists.h"
#include "rules/rule_sets.h"

namespace kestrova {

namespace {

using namespace ctl;
using T = std::string_view;

// The sync row, then the codec list on its fixed default row and the rate,
// bitrate and channel lists with theirs. WAV also clears the loop filter
// before its lists.
constexpr StepList<6> audioOnly(RowList codecs, int codecRow, RowList sampleRates, int sampleRateRow, RowList bitrates,
                                RowList channels = rows::Channels, int channelRow = 0, bool loopOff = false)
{
    StepList<6> s;
    s.add(select(Convert_AudioSync, 1));
    if (loopOff)
        s.add(check(Convert_AdvancedLoop, false));
    s.add(fill(Convert_AudioCodec, codecs, codecRow));
    s.add(fill(Convert_AudioSampleRate, sampleRates, sampleRateRow));
    s.add(fill(Convert_AudioBitrate, bitrates, 0));
    s.add(fill(Convert_AudioChannels, channels, channelRow));
    return s;
}

constexpr T MP3Extensions[] = {".mp3", ".mka"};
constexpr T MP3Codecs[] = {"PassThru", "MP3"};
constexpr auto MP3 = audioOnly(MP3Codecs, 1, rows::SampleRates, 0, rows::AudioBitratesTo512k);

constexpr T AACExtensions[] = {".m4a", ".aac", ".m4r", ".mka"};
constexpr T AACCodecs[] = {"PassThru", "AAC"};
constexpr auto AAC = audioOnly(AACCodecs, 1, rows::SampleRates, 0, rows::AudioBitrates);

constexpr T AC3Extensions[] = {".ac3"};
constexpr T AC3Codecs[] = {"PassThru", "AC3"};
constexpr auto AC3 = audioOnly(AC3Codecs, 1, rows::SampleRates, 0, rows::AudioBitrates);

constexpr T WAVExtensions[] = {".wav", ".aiff", ".mka"};
constexpr T WAVCodecs[] = {"PassThru", "PCM_U8", "PCM_S16LE", "PCM_S24LE", "PCM_S32LE", "PCM_S64LE"};
constexpr auto WAV = audioOnly(WAVCodecs, 2, rows::SampleRatesHigh, 0, rows::AudioBitrates, rows::Channels, 0, true);

constexpr T OGGExtensions[] = {".ogg", ".oga", ".opus", ".mka"};
constexpr T OGGCodecs[] = {"PassThru", "OGG", "OPUS"};
constexpr auto OGG = audioOnly(OGGCodecs, 1, rows::SampleRates, 0, rows::AudioBitratesTo512k);

constexpr T FLACExtensions[] = {".flac", ".mka"};
constexpr T FLACCodecs[] = {"PassThru", "FLAC"};
constexpr auto FLAC = audioOnly(FLACCodecs, 1, rows::SampleRatesHigh, 0, rows::AudioBitrates);

constexpr T ALACExtensions[] = {".m4a", ".caf"};
constexpr T ALACCodecs[] = {"PassThru", "ALAC"};
constexpr auto ALAC = audioOnly(ALACCodecs, 1, rows::SampleRates, 0, rows::AudioBitrates);

constexpr T CAFExtensions[] = {".caf"};
constexpr T CAFCodecs[] = {"PassThru", "PCM_S16LE", "PCM_S24LE", "ALAC"};
constexpr auto CAF = audioOnly(CAFCodecs, 1, rows::SampleRates, 0, rows::AudioBitratesTo512k);

constexpr T WMA2Extensions[] = {".wma", ".mka"};
constexpr T WMA2Codecs[] = {"PassThru", "WMA2"};
constexpr auto WMA2 = audioOnly(WMA2Codecs, 1, rows::SampleRates, 3, rows::AudioBitrates, rows::ChannelsToStereo, 2);

} // namespace

const AudioOnlyRuleSet MP3AudioOnlyRules{"ApplyMP3AudioOnlyRules", "MP3", MP3Extensions, MP3};
const AudioOnlyRuleSet AACAudioOnlyRules{"ApplyAACAudioOnlyRules", "AAC", AACExtensions, AAC};
const AudioOnlyRuleSet WAVAudioOnlyRules{"ApplyWAVAudioOnlyRules", "WAV", WAVExtensions, WAV};
const AudioOnlyRuleSet OGGAudioOnlyRules{"ApplyOGGAudioOnlyRules", "OGG", OGGExtensions, OGG};
const AudioOnlyRuleSet AC3AudioOnlyRules{"ApplyAC3AudioOnlyRules", "AC3", AC3Extensions, AC3};
const AudioOnlyRuleSet ALACAudioOnlyRules{"ApplyALACAudioOnlyRules", "ALAC", ALACExtensions, ALAC};
const AudioOnlyRuleSet FLACAudioOnlyRules{"ApplyFLACAudioOnlyRules", "FLAC", FLACExtensions, FLAC};
const AudioOnlyRuleSet WMA2AudioOnlyRules{"ApplyWMA2AudioOnlyRules", "WMA2", WMA2Extensions, WMA2};
const AudioOnlyRuleSet CAFAudioOnlyRules{"ApplyCAFAudioOnlyRules", "CAF", CAFExtensions, CAF};

} // namespace kestrova
