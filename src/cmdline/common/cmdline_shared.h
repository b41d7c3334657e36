#pragma once

// Side files that the command lines name and share with the tool windows.
// The markers a line leaves for the engine are engine/markers.h, the
// multi-pass statistics prefix engine/pass_log.h and the chapter metadata
// file media/new_item.h (ChapterMetadataFilePath).

#include "records/records_fwd.h"

#include <QByteArray>
#include <QString>

namespace kestrova {

// A file a line reads (the merge's list), made of values on the window's
// thread and written beside it: where it goes, its bytes, and what a
// refusal calls it when it cannot be written.
struct LineInputFile {
    QString path;
    QByteArray bytes;
    QString name;
};

// Whether the item's chapter metadata file gives the output its chapters:
// the markers are asked for and the file is there. Without the file (an item
// whose Chapters page was never closed in this session, such as one of a
// batch list loaded again, or one that took the chapter settings of another)
// the output keeps the source's chapters, which is what the page would have
// shown, rather than the run failing on a missing input.
bool usesChapterMetadataFile(const BatchItem& item, const ChaptersObject& chapters);

} // namespace kestrova
