#pragma once

// Which of the selected item's audio streams and subtitle entries the
// settings windows are editing: the settings list, the add bar and the
// subtitles menu choose them, the loaders and the format rules act on them.

#include "records/record_types.h"

namespace kestrova {

struct EditingSelection {
    qint64 SelectedAudioStreamIndex = 0;
    qint64 SelectedSubtitleIndex = 0;
};

// The program's one editing selection (main thread); back to the first
// values with InitialiseModuleState.
EditingSelection& editingSelection();

} // namespace kestrova
