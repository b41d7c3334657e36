// The rules of the nine audio-only output formats.

#include "rules/audio_steps.h"
#include "rules/rule_controls.h"
#include "rules/rule_lists.h"
#include "rules/rule_sets.h"

namespace kestrova {

namespace {

using namespace ctl;
using T = std::string_view;
using steps::AudioAdvanced;

constexpr T MP3Extensions[] = {".mp3", ".mka"};
// Rows count from 0: PassThru is row 0, and AudioOffer's default codecRow of 1 picks the first
// encoder, here MP3. A codec put in front of it would become the preselected one.
constexpr T MP3Codecs[] = {"PassThru", "MP3"};
constexpr T AACExtensions[] = {".m4a", ".aac", ".m4r", ".mka"};
constexpr T AACCodecs[] = {"PassThru", "AAC"};
constexpr T AC3Extensions[] = {".ac3"};
constexpr T AC3Codecs[] = {"PassThru", "AC3"};
constexpr T WAVExtensions[] = {".wav", ".aiff", ".mka"};
// PCM_U8 holds row 1, so WAV asks for row 2 below to start on PCM_S16LE. A row added or removed
// ahead of that one needs codecRow changed with it.
constexpr T WAVCodecs[] = {"PassThru", "PCM_U8", "PCM_S16LE", "PCM_S24LE", "PCM_S32LE", "PCM_S64LE"};
constexpr T OGGExtensions[] = {".ogg", ".oga", ".opus", ".mka"};
constexpr T OGGCodecs[] = {"PassThru", "OGG", "OPUS"};
constexpr T FLACExtensions[] = {".flac", ".mka"};
constexpr T FLACCodecs[] = {"PassThru", "FLAC"};
constexpr T ALACExtensions[] = {".m4a", ".caf"};
constexpr T ALACCodecs[] = {"PassThru", "ALAC"};
constexpr T CAFExtensions[] = {".caf"};
constexpr T CAFCodecs[] = {"PassThru", "PCM_S16LE", "PCM_S24LE", "ALAC"};
constexpr T WMA2Extensions[] = {".wma", ".mka"};
constexpr T WMA2Codecs[] = {"PassThru", "WMA2"};

// Each format's codec list starts on its fixed row, whatever the stream
// stored; WAV also turns the loop filter off before its lists.
constexpr auto MP3 = steps::audio({.codecs = MP3Codecs,
                                   .sampleRates = rows::SampleRates,
                                   .bitrates = rows::AudioBitratesTo512k,
                                   .keepStoredCodec = false});
// With no bitrates named, the offer falls back to AudioOffer's default, rows::AudioBitrates.
constexpr auto AAC = steps::audio({.codecs = AACCodecs, .sampleRates = rows::SampleRates, .keepStoredCodec = false});
// Gives six steps: sync, loop filter off, codecs, sample rates, bitrates, channels. The named
// fields must keep the order in which AudioOffer declares them, or the initializer does not
// compile.
constexpr auto WAV = steps::audio({.codecs = WAVCodecs,
                                   .codecRow = 2,
                                   .sampleRates = rows::SampleRatesHigh,
                                   .keepStoredCodec = false,
                                   .advanced = AudioAdvanced::LoopOff});
constexpr auto OGG = steps::audio({.codecs = OGGCodecs,
                                   .sampleRates = rows::SampleRates,
                                   .bitrates = rows::AudioBitratesTo512k,
                                   .keepStoredCodec = false});
constexpr auto AC3 = steps::audio({.codecs = AC3Codecs, .sampleRates = rows::SampleRates, .keepStoredCodec = false});
constexpr auto ALAC = steps::audio({.codecs = ALACCodecs, .sampleRates = rows::SampleRates, .keepStoredCodec = false});
constexpr auto FLAC =
    steps::audio({.codecs = FLACCodecs, .sampleRates = rows::SampleRatesHigh, .keepStoredCodec = false});
// The rate and channel rows are plain indexes into the shared lists, so reordering either list
// changes what WMA2 starts on.
constexpr auto WMA2 = steps::audio({.codecs = WMA2Codecs,
                                    .sampleRates = rows::SampleRates,
                                    .sampleRateRow = 3,
                                    .channels = rows::ChannelsToStereo,
                                    .channelRow = 2,
                                    .keepStoredCodec = false});
// The default codecRow lands on PCM_S16LE here, since this list, unlike WAV's, has no PCM_U8 ahead
// of it.
constexpr auto CAF = steps::audio({.codecs = CAFCodecs,
                                   .sampleRates = rows::SampleRates,
                                   .bitrates = rows::AudioBitratesTo512k,
                                   .keepStoredCodec = false});

} // namespace

// A const object at namespace scope is private to its file unless an earlier declaration makes it
// extern, so other files can use these sets only if a header included here declares them so.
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
