#pragma once

// The rows of the settings windows that the target item's encoders and
// container do not take (cmdline/codecs/choice_mends.h): shown greyed with
// the reason as their tooltip, in place. A stored value they do not take
// shows the note of what the builder writes instead; a value that a choice
// elsewhere made invalid is moved to its mend, and its control says so.
//
// The windows ask for a refresh after every change of one of their
// controls (and when they are aimed at another item); it runs on the next
// turn of the event loop, once for however many changes came in.

#include "cmdline/codecs/encoder_checks.h"

#include <QComboBox>
#include <QWidget>

#include <vector>

namespace kestrova {

void scheduleChoiceRefresh();
// The item's settings came whole from elsewhere (a preset, pasted
// settings), not from a choice in the windows: what it holds is stored, and
// a value its encoders or container do not take shows its note and the
// row's mark, as the values of a new item do; it is not moved to its mend.
void takeSettingsAsStored(const BatchItemPtr& item);
// The refresh at once (the tests; a refresh asked for meanwhile still runs).
void refreshChoicesNow();
// Asks for a refresh at every change of `window`'s popups, combo boxes,
// check boxes and text fields.
void watchChoicesOf(QWidget* window);

// The lists and check boxes of the windows that show a choice the checks
// judge, with the field each stores into, for the windows as they stand.
class CheckBox;
struct ShownChoice {
    QComboBox* list = nullptr;
    CheckBox* check = nullptr;
    ChoiceField field;
    BatchItemPtr item;
};
std::vector<ShownChoice> shownChoices();

} // namespace kestrova
