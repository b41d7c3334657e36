#pragma once

// The names and folders of the tools' save dialogs (merge, DVD image,
// images to movie).

#include "records/records_fwd.h"

#include <QString>

namespace kestrova::toolfiles {

// Where a tool's save dialog opens, at once: the first item's source folder
// when outputs go beside their sources, else the output folder where the
// last look beside the window found it; the desktop when neither is known
// (the output folder not looked at yet, gone, or not answering).
QString saveDialogFolder(const BatchItem& first);
// Looks at the output folder beside the window, for the next save dialog:
// a tool's window does so as it opens.
void lookAtSaveDialogFolder();
// True while no look at the output folder is under way.
bool saveDialogFolderLookedAt();

// A suggested name the file dialog keeps whole: it cuts a typed name at a
// double quote, so none is left in.
QString dialogSafeName(QString name);

// The chosen name with `extension` (".iso", ".mkv") added only when it does
// not end with it already (letter case ignored).
QString withExtension(const QString& chosen, const QString& extension);

} // namespace kestrova::toolfiles
