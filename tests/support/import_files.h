#pragma once

// Files added to the batch as Add Files adds them: through the real import,
// with the defaults, the import waited for.

#include "batch/batch_list.h"
#include "media/import_driver.h"
#include "records/batch_item.h"
#include "records/record_types.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <vector>

namespace kestrova::test {

// The items the import made of the files, in order; none, and a failure of
// the test, when it did not make one for each file.
inline std::vector<BatchItemPtr> importFilesAndWait(const QStringList& paths)
{
    const qint64 before = BatchItems.count();
    std::vector<File> filesToImport;
    for (const QString& path : paths)
        filesToImport.push_back(makeFile(path));
    ImportFilesToBatch(filesToImport);
    runEventsUntil([] { return !importIsRunning(); }, 60000);
    std::vector<BatchItemPtr> made;
    for (qint64 i = before; i < BatchItems.count(); ++i)
        made.push_back(BatchItems.at(i));
    if (made.size() != size_t(paths.size())) {
        ADD_FAILURE() << "the import made " << made.size() << " of " << paths.size() << " items";
        return {};
    }
    return made;
}

// The item of one file, or null (and a failure).
inline BatchItemPtr importFileAndWait(const QString& path)
{
    const std::vector<BatchItemPtr> made = importFilesAndWait({path});
    return made.empty() ? nullptr : made.front();
}

} // namespace kestrova::test
