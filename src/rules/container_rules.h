#pragma once

// The entry points of the format rules for a whole output format: choosing
// a container (or an audio-only output format) for a batch item refills the format, codec, rate and channel lists of
// the settings windows and selects their defaults, then rebuilds the settings summary and loads every settings window
// again from the item.
//
// Whether the defaults reach the item is the caller's choice: with
// LoadingSettings raised the handlers store nothing and the reload shows
// the item's own values; with it down they store the defaults. Either way
// LoadingSettings is down afterwards.

#include "records/records_fwd.h"

#include <QString>

namespace kestrova {

// Applies the rules of `container` to the item the rules were given
// (rules/rule_frames.h: RuleItemScope; none given, nothing is done) and
// the settings windows; `restoreStoredCodecs` fits the audio lists to the
// item's own video codec rather than the container's default one. Returns true when
// rules were applied (the item has the streams they need).
bool ApplyContainerRules(const QString& container, bool restoreStoredCodecs);
// The same for the item given here, whichever is selected: the windows'
// targets and reloads follow that item.
bool ApplyContainerRules(const BatchItemPtr& item, const QString& container, bool restoreStoredCodecs);

// Applies the rules of the audio-only output format `format` (MP3, AAC, WAV,
// OGG, AC3, ALAC, FLAC, WMA2 or CAF) to the item the rules were given (or
// the one given here), then reloads the settings windows from it.
void ApplyAudioOnlyFormatRules(const QString& format);
void ApplyAudioOnlyFormatRules(const BatchItemPtr& item, const QString& format);

// The audio-only format rules by name (the presets menu calls them after
// loading an audio preset); each does nothing for an item without audio.
void ApplyMP3AudioOnlyRules();
void ApplyAACAudioOnlyRules();
void ApplyAC3AudioOnlyRules();
void ApplyWAVAudioOnlyRules();
void ApplyOGGAudioOnlyRules();
void ApplyFLACAudioOnlyRules();
void ApplyALACAudioOnlyRules();
void ApplyCAFAudioOnlyRules();
void ApplyWMA2AudioOnlyRules();

} // namespace kestrova
