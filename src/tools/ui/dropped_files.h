#pragma once

// Files dropped on the batch list or the main window.

#include "records/records.h"

#include <QStringList>

class QMimeData;

#include <functional>
#include <vector>

namespace kestrova {

// Takes the dropped files and folders in their order; nothing for an empty
// list. A first file with a subtitle ending (".srt", ".ass", ".sub", ".idx",
// ".mks") dropped on an item (DragOverRow names one) is offered to that
// item. Otherwise the list is walked, the entries of each dropped folder
// added to the end of the walk (links skipped); a dropped file is taken when
// "." + its extension occurs in DropExtensions, a file found inside a folder
// when "." + its extension + "." does; a file without extension is skipped
// with a message. The files taken are imported as new batch items shortly
// after the drop.
void AddDroppedFiles(const std::vector<File>& files);

// The local files and folders of a drag, in its order; none when its first
// item is no local file (text or a picture dragged from another program).
std::vector<File> DroppedLocalFiles(const QMimeData* data);

// Which of the dropped files and folders the walk takes, in order.
std::vector<File> DroppedFilesToImport(const std::vector<File>& files, QStringList* skippedWithoutExtension = nullptr);

// Sees every list handed to AddDroppedFiles (tests).
std::function<void(const std::vector<File>&)>& droppedFilesObserverForTesting();

// Offers a subtitle file to the item of a row (the subtitles wizard).
// Not built yet: the wizard; without one the file is left alone.
std::function<void(const File& subtitle, Integer row)>& droppedSubtitleHandler();

// The import run after a drop (ImportFilesToBatch); tests replace it.
void setDroppedFilesImportForTesting(std::function<void()> import); // empty restores
std::function<void()> droppedFilesImport();

} // namespace kestrova
