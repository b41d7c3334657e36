#pragma once

// Entry points of the stream rules that the main window's add bar uses.
// The rules of the containers are not written yet: for now these only
// record the call, and an item keeps the codecs it has.

#include <QString>

#include <vector>

namespace kestrova {

// Applies the audio rules of `container` to the audio settings of the
// selected item (with its stored video codec when restoreFromItem is true).
void ApplyContainerAudioRules(const QString& container, bool restoreFromItem);

// Applies the MOV container's video rules for `codec`; true when applied.
bool ApplyMOVVideoRules(const QString& codec, bool refill);

// The calls made so far (tests read and clear them).
struct StreamRulesCall {
    QString rule;     // "ApplyContainerAudioRules" or "ApplyMOVVideoRules"
    QString argument; // the container or the codec
    bool flag = false;
};
std::vector<StreamRulesCall>& streamRulesCalls();

} // namespace kestrova
