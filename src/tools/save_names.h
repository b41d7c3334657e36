#pragma once

// The names and folders of the tools' save dialogs (merge, DVD image,
// images to movie).

#include "records/records_fwd.h"

#include <QString>

namespace kestrova::toolfiles {

// Where a tool's save dialog opens: the first item's source folder when
// outputs go beside their sources, else the output folder; the desktop when
// neither is known (or the output folder does not answer in a moment).
QString saveDialogFolder(const BatchItem& first);

// A suggested name the file dialog keeps whole: it cuts a typed name at a
// double quote, so none is left in.
QString dialogSafeName(QString name);

// The chosen name with `extension` (".iso", ".mkv") added only when it does
// not end with it already (letter case ignored).
QString withExtension(const QString& chosen, const QString& extension);

} // namespace kestrova::toolfiles
