#pragma once

// Files dropped on the batch list or the main window.

#include "records/records_fwd.h"

#include <QStringList>

class QMimeData;

#include <functional>
#include <vector>

namespace kestrova {

// Takes the dropped files and folders in their order; nothing for an empty
// list. A first file with a subtitle ending (".srt", ".ass", ".sub", ".idx",
// ".mks") dropped on an item (batchListView().DragOverRow names one) is offered to that
// item alone (droppedSubtitleHandler). Otherwise the please-wait window
// shows over the main window, and every dropped file and folder is walked
// (walkDroppedFiles) beside the window, which never waits on a folder of
// the user's; from the walk's answer a file without extension is skipped
// with a message, a drop that takes nothing at all says so (the drag was
// taken on its names alone), and the files taken are imported, 200 ms after the drop
// at the earliest. Drops are imported in their order; one whose walk has
// not answered within the look's bound says on the main window which
// folder does not answer, and follows the later ones when it answers.
void AddDroppedFiles(const std::vector<File>& files);

// The local files and folders of a drag, in its order; none when its first
// item is no local file (text or a picture dragged from another program).
std::vector<File> droppedLocalFiles(const QMimeData* data);

// What the walk of a drop takes, in import order: a dropped file when "." +
// its extension occurs in droppedFileTypes().DropExtensions (so "mp" passes for "mp4"), a file
// found inside a dropped folder when "." + its extension + "." does. Each
// folder is walked in place, its entries (listed by name, hidden ones too)
// last-listed first, each sub-folder before the next entry of its parent;
// a link ends the listing of its folder.
struct DroppedWalk {
    std::vector<File> taken;
    QStringList withoutExtension;  // names of dropped files without extension
    bool droppedFileTaken = false; // a file of the drop itself was taken
};
DroppedWalk walkDroppedFiles(const std::vector<File>& files);

// The message for a dropped file without extension.
QString noExtensionMessage(const QString& name);
// The message for a drop whose walk took nothing and skipped nothing.
QString nothingDroppedTakenMessage();

// Sees every list handed to AddDroppedFiles (tests).
std::function<void(const std::vector<File>&)>& droppedFilesObserverForTesting();

// Offers a subtitle file to the item of a row; the program's windows install
// OfferDroppedSubtitle. Without one the file is left alone.
std::function<void(const File& subtitle, qint64 row)>& droppedSubtitleHandler();

// Asks the subtitles wizard about a subtitle file dropped on the item of
// `row` and, on "Hardburn" or "Soft Subtitles", attaches it to that item.
// The wizard is modal but does not wait: the answer goes to the item's
// handle, whatever happens to its row meanwhile.
void offerDroppedSubtitle(const File& subtitle, qint64 row);

// The import run after a drop (ImportFilesToBatch) with the files taken;
// tests replace it.
void setDroppedFilesImportForTesting(std::function<void(std::vector<File>)> import); // empty restores
std::function<void(std::vector<File>)> droppedFilesImport();

// The endings a drop takes, each as ".ext" with the dots run together
// (".prf.flv.mov...."); the main window sets them when it opens.
struct DroppedFileTypes {
    QString DropExtensions;
};
// The program's one list (main thread); back to empty with
// InitialiseModuleState.
DroppedFileTypes& droppedFileTypes();

} // namespace kestrova
