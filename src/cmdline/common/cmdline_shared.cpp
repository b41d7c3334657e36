/*
 * Tells whether an item's chapters come from its metadata file.
 */
#include "cmdline/common/cmdline_shared.h"

#include "media/new_item.h"
#include "records/batch_item.h"
#include "records/chapters_record.h"

#include <QFileInfo>

namespace kestrova {

bool usesChapterMetadataFile(const BatchItem& item, const ChaptersObject& chapters)
{
    // The setting is tested first, so the disk is only looked at when markers are wanted; a folder
    // at that path does not count.
    return chapters.ChaptersCreateChapterMarkers && QFileInfo(chapterMetadataFilePath(item)).isFile();
}

} // namespace kestrova
