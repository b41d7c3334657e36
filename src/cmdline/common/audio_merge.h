#pragma once

// What an Audio Merge record joins into its one sound: the source's
// streams its entries name (each entry a row of the stream list, switched
// on by its row index), or the outside files its layout row takes part.
// The builder writes the graph of them; the row tells what the output keeps
// of the source's sound by them, and the start looks at the files beside
// the window (cmdline/common/merge_inputs.h).

#include "records/records_fwd.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace kestrova {

// One entry of a merge of the source's streams: its place among the
// eight, and the text of the row chosen for it.
struct MergeEntry {
    int entry = 0;
    QString rowText;
};

// The entries switched on, in order ("Disable" and no row are off).
std::vector<MergeEntry> mergeEntriesOn(const FilterObject& filter);

// "0:12" of a stream row "Stream #0:12(eng): Audio: ..."; empty for a row
// that names no stream.
QString mergeRowSpecifier(const QString& rowText);

// How many outside files the layout row takes part (three for both
// "2.1" and "3.0"; none below the first row).
int mergeFilesUsed(const FilterObject& filter);

// The paths of the outside files that take part, in order; those not
// chosen are left out.
QStringList mergeFilePaths(const FilterObject& filter);

// The record merges outside files, not the source's streams.
bool mergesFiles(const FilterObject& filter);

// The item's Audio Merge records that write a graph: a merge of the
// source's streams with an entry on, or of outside files.
std::vector<const FilterObject*> writingMerges(const BatchItem& item);

} // namespace kestrova
