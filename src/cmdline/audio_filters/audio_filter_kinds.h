#pragma once

// The steps of the audio filter kinds, one group a file. Each appends its
// ffmpeg filter to the chain of the context, or (the audio merge) writes
// the context's graph and raises AudioFilterDidMapping.

#include "cmdline/audio_filters/audio_filters.h"

namespace kestrova::audiokinds {

// Tempo, earwax, loudness target, fades, volume, crossfeed, dynamic
// normalizer, reverse, loudness normalization, declick and exciter.
void tempo(AudioFilterContext& c, const FilterObject& f);
void earwax(AudioFilterContext& c, const FilterObject& f);
void ebuR128(AudioFilterContext& c, const FilterObject& f);
void fade(AudioFilterContext& c, const FilterObject& f);
void volume(AudioFilterContext& c, const FilterObject& f);
void bs2b(AudioFilterContext& c, const FilterObject& f);
void dynaudnorm(AudioFilterContext& c, const FilterObject& f);
void reverse(AudioFilterContext& c, const FilterObject& f);
void loudnorm(AudioFilterContext& c, const FilterObject& f);
void declick(AudioFilterContext& c, const FilterObject& f);
void exciter(AudioFilterContext& c, const FilterObject& f);

// Delay, timestamps, resampling and channel mapping.
void delay(AudioFilterContext& c, const FilterObject& f);
void setPts(AudioFilterContext& c, const FilterObject& f);
void resample(AudioFilterContext& c, const FilterObject& f);
void channelMap(AudioFilterContext& c, const FilterObject& f);

// The merge of audio streams or external audio files into one stream.
void merge(AudioFilterContext& c, const FilterObject& f);

} // namespace kestrova::audiokinds
