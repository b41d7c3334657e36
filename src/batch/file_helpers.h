#pragma once

#include "records/records_fwd.h"

#include <functional>

namespace kestrova {

// The output file name ending of an extension written with or without its dot.
QString dottedExtension(const QString& extension);

// Deletes a folder with everything inside it; links are removed, never
// followed. Returns 0 when everything was deleted or there was nothing to
// delete, otherwise the error code (errno) of the first deletion that
// failed. With continueAfterError false the first failure stops everything.
qint64 DeleteFolderTree(const File& folder, bool continueAfterError);

// Deletion of one entry (a file, a link, or an empty folder); returns 0 or
// the error code. Tests put their own in place to make a deletion fail even
// as root.
class EntryRemover {
public:
    virtual ~EntryRemover() = default;
    virtual int remove(const QString& path, bool isFolder) = 0;
};
void setEntryRemoverForTesting(EntryRemover* remover); // nullptr restores the disk's

// Shows a file selected in its folder in the desktop's file manager, beside
// the window. Does nothing for a null or missing file; where its folder does
// not answer in a moment, the file manager is shown once it does. Where
// nothing could show it, `notShown` is called on the main thread, on a
// later turn, with why.
void showInFolder(const File& file, std::function<void(const QString& why)> notShown = {});

} // namespace kestrova
