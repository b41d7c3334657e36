#pragma once

// The entry points of the format rules: choosing a container (or an
// audio-only output format) for the selected batch item.
//
// Not built yet: the rules themselves. The entry points tell the rules'
// observer of the call (rules/rules_observer.h), change nothing and return
// false; an item keeps the codecs it has.

#include <QString>

namespace kestrova {

// Once built: applies the rules of `container` to the selected item and the
// settings windows (`restoreStoredCodecs` keeps the codecs stored in the
// item) and returns true when rules were applied. Returns false now.
bool ApplyContainerRules(const QString& container, bool restoreStoredCodecs);

// Applies the rules of the audio-only output format `format` (MP3, AAC, WAV,
// OGG, AC3, ALAC, FLAC, WMA2 or CAF) to the selected item.
void ApplyAudioOnlyFormatRules(const QString& format);

} // namespace kestrova
