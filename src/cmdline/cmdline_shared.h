#pragma once

// Side files that the command lines name and share with the tool windows.
// The markers a line leaves for the engine are engine/markers.h, the
// multi-pass statistics prefix engine/pass_log.h and the chapter metadata
// file media/new_item.h (ChapterMetadataFilePath).

#include <QString>

namespace kestrova {

// The concat list of the stream-copy merge, "concatfile.txt" in the
// per-user folder.
QString ConcatListFilePath();

} // namespace kestrova
