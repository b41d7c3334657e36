#pragma once

// The preference values the program reads while it runs. The preferences
// window edits them and the settings file stores them; code that needs no
// window reads them here.

#include <QString>
#include <QtGlobal>

namespace kestrova {

struct Preferences {
    // "Destination folder is same as source"
    bool PrefOutputFolderSameAsSource = false;
};

// The one shared instance.
Preferences& prefs();

} // namespace kestrova
