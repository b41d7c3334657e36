// The OGG video container's rules.

#include "rules/audio_steps.h"
#include "rules/codec_steps.h"
#include "rules/rule_controls.h"
#include "rules/rule_lists.h"
#include "rules/rule_sets.h"

namespace kestrova {

namespace {

using namespace ctl;
using T = std::string_view;

constexpr T Extensions[] = {".ogg", ".ogv", ".ogm"};
constexpr T VideoCodecs[] = {"PassThru", "THEORA", "DIRAC"};

// Also DIRAC's.
constexpr auto THEORA = edited(steps::HuffyuvSteps, {without(text(VideoFOURCC, ""))});

// Both encoded codecs run the same steps, so an edit to THEORA changes DIRAC too.
constexpr CodecBranch VideoBranches[] = {
    {"THEORA", THEORA},
    {"DIRAC", THEORA},
};

constexpr T AudioCodecs[] = {"PassThru", "OGG", "FLAC", "SPEEX", "OPUS"};

// The same for every video codec.
constexpr auto Audio = steps::audio({.codecs = AudioCodecs, .sampleRates = rows::SampleRatesHigh});

// The offer is one object, but each video codec still needs its key, since branches are looked up
// by codec name.
constexpr CodecBranch AudioBranches[] = {{"PassThru", Audio}, {"THEORA", Audio}, {"DIRAC", Audio}};

} // namespace

const VideoRuleSet OGGVideoRules{"ApplyOGGVideoRules", Extensions, VideoCodecs, VideoBranches};
// "THEORA" stands in for the video codec when an item has none; it must remain a key of
// AudioBranches.
const AudioRuleSet OGGAudioRules{"ApplyOGGAudioRules", AudioBranches, &OGGVideoRules, "THEORA"};

} // namespace kestrova
