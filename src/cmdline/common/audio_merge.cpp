/*
 * Reads from an Audio Merge record what it joins: rows of the source's streams or outside files.
 * AmergeMode decides between the two, and writingMerges applies the matching test to each record
 * of an item, keeping those with something to join.
 */
#include "cmdline/common/audio_merge.h"

#include "batch/text_compare.h"
#include "records/batch_item.h"
#include "records/filter_record.h"

#include <QRegularExpression>

#include <utility>

namespace kestrova {

std::vector<MergeEntry> mergeEntriesOn(const FilterObject& f)
{
    const std::pair<qint64, const QString*> entries[] = {
        {f.AMerge0, &f.AmergeStr0}, {f.AMerge1, &f.AmergeStr1}, {f.AMerge2, &f.AmergeStr2}, {f.Amerge3, &f.AmergeStr3},
        {f.Amerge4, &f.AmergeStr4}, {f.Amerge5, &f.AmergeStr5}, {f.Amerge6, &f.AmergeStr6}, {f.Amerge7, &f.AmergeStr7}};
    std::vector<MergeEntry> on;
    for (int entry = 0; entry < 8; ++entry) {
        // An index below 1 leaves the entry off. The place stored is the one among the eight, so
        // with only entries 0 and 3 on the result holds 0 and 3, not 0 and 1.
        if (entries[entry].first >= 1)
            on.push_back(MergeEntry{entry, *entries[entry].second});
    }
    return on;
}

QString mergeRowSpecifier(const QString& rowText)
{
    static const QRegularExpression form(QStringLiteral(" #(\\d+):(\\d+)"));
    const QRegularExpressionMatch match = form.match(rowText);
    return match.hasMatch() ? match.captured(1) + QLatin1Char(':') + match.captured(2) : QString();
}

int mergeFilesUsed(const FilterObject& filter)
{
    // The layout row from which each slot takes part ("2.1" and "3.0" both
    // have three channels).
    const qint64 fromRow[] = {0, 0, 1, 3, 4, 5, 6, 7};
    int used = 0;
    // The thresholds never fall, so the first slot not reached ends the count: row 0 gives 2, rows
    // 1 and 2 give 3, row 7 gives 8, a negative row 0. The bound is tested first to keep the index
    // inside the table.
    while (used < 8 && filter.AmergeLayOut2 >= fromRow[used])
        ++used;
    return used;
}

QStringList mergeFilePaths(const FilterObject& f)
{
    const File files[] = {f.AMergeExtFile0, f.AMergeExtFile1, f.AMergeExtFile2, f.AMergeExtFile3,
                          f.AMergeExtFile4, f.AMergeExtFile5, f.AMergeExtFile6, f.AMergeExtFile7};
    QStringList paths;
    for (int slot = 0; slot < mergeFilesUsed(f); ++slot) {
        // A slot without a file is skipped, so a path's position in the list can be lower than its
        // slot number.
        if (files[slot])
            paths << files[slot]->path();
    }
    return paths;
}

bool mergesFiles(const FilterObject& filter)
{
    return filter.AmergeMode != 0;
}

std::vector<const FilterObject*> writingMerges(const BatchItem& item)
{
    std::vector<const FilterObject*> merges;
    for (const auto& filter : item.EncodeFilterObjects) {
        if (!filter || !sameText(filter->filterType, QStringLiteral("Audio Merge")))
            continue;
        // Files are counted by layout row alone, so a record with no file chosen yet is still
        // kept. The pointers stay owned by the item's records.
        if (mergesFiles(*filter) ? mergeFilesUsed(*filter) > 0 : !mergeEntriesOn(*filter).empty())
            merges.push_back(filter.get());
    }
    return merges;
}

} // namespace kestrova
