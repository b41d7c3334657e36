#pragma once

// The entry points of the format rules: choosing a container (or an
// audio-only output format) for the selected batch item.
//
// The rules of the containers are not written yet: for now these only
// point the settings windows at the selected item (whose controls the rules
// will set), and an item keeps the codecs it has.

#include <QString>

namespace kestrova {

// Applies the rules of `container` to the selected item and the settings
// windows; `restoreStoredCodecs` keeps the codecs stored in the item.
// Returns true when rules were applied.
bool ApplyContainerRules(const QString& container, bool restoreStoredCodecs);

// Applies the rules of the audio-only output format `format` (MP3, AAC, WAV,
// OGG, AC3, ALAC, FLAC, WMA2 or CAF) to the selected item.
void ApplyAudioOnlyFormatRules(const QString& format);

} // namespace kestrova
