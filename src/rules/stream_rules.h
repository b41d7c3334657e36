#pragma once

// Entry points of the stream rules that the main window's add bar uses.
// Not built yet: the rules themselves. The entry points tell the rules'
// observer of the call (rules/rules_observer.h), change nothing and return
// false; an item keeps the codecs it has.

#include <QString>

namespace kestrova {

// Applies the audio rules of `container` to the audio settings of the
// selected item (with its stored video codec when restoreFromItem is true).
void ApplyContainerAudioRules(const QString& container, bool restoreFromItem);

// Applies the MOV container's video rules for `codec`; true when applied.
bool ApplyMOVVideoRules(const QString& codec, bool refill);

} // namespace kestrova
