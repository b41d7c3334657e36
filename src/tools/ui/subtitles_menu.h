#pragma once

#include <QtGlobal>

namespace kestrova {

// The add bar's "+Subs": the menu "Hard Subtitles" / "Soft Subtitles" for
// the selected item at the bar's release point x (y is not used). The
// subtitle files themselves are added by the subtitle tools; until they are
// in place the menu offers its two entries and a choice adds nothing.
void ShowSubtitlesMenu(qint64 x, qint64 y);

} // namespace kestrova
