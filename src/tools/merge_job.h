#pragma once

// The merge of the whole batch into one file, carried by the first batch
// item: the scan that compares the batch files, the source format the
// output takes, the suggested output name and the two starts (stream copy
// through the concat list, or re-encoding through the concat filter). The
// merge window shows and drives these; nothing here needs a window.

#include "cmdline/common/build_request.h"
#include "cmdline/encode_starter.h"
#include "records/records_fwd.h"

#include <QString>

namespace kestrova::merge {

// What the scan found, as the merge window's first page shows it.
struct ScanResult {
    QString files;      // the number of batch files
    QString videoCodec; // or "Different Video Codecs Found."
    QString resolution; // "160x120 (1:1)", "... (Different Aspect Ratios)" or "Different Resolutions Found."
    QString fps;        // or "Different Framerates Found."
    QString audioCodec; // or "Different Audio Codecs Found."
    int modeRow = 0;    // 0 stream copy, 1 re-encode (some difference found)
};

// The codec name of a probed codec text: the part before the first "(",
// trimmed; the whole text trimmed when that part is empty.
QString probedCodecName(const QString& codecText);

// Compares every batch file with the first that has a value; a file
// without one among files with one differs too (a silent clip among clips
// with sound proposes the re-encoding merge, which gives it a silent
// stretch, wherever it stands). The merge's
// own settings for the first item (`mergeSettings`, a copy the merge keeps:
// see batch/tool_settings.h, lent to the item or not) keep their audio
// records while one file has sound (a probed audio codec): a silent file
// then gets a silent stretch (a merge) or track (a DVD title), and without
// a record of their own (a silent first file) they take the first one of
// the first file with sound. When no file has sound,
// they lose one audio record for each file without one. The first item's
// audio records are those of `mergeSettings`. No item of the batch
// changes.
ScanResult scanBatch(BatchItem& mergeSettings);

// The built-in container preset a source extension stands for.
struct SourceFormat {
    const char* extension;
    const char* container;
    const char* preset;
    const char* fileExtension; // set after the preset for the ASF names, else nullptr
};
// The row for an extension (letter case ignored), nullptr when none.
const SourceFormat* sourceFormatFor(const QString& extension);

// "Same Format as Source": gives the first item the container preset of its
// source's extension, unless it has that container already or the extension
// names none. The merge calls it with its own settings lent to the first
// item, which is the selected one (the settings summary is rebuilt for
// that).
void applySourceFormat();

// The suggested output name: the source name up to its last ".", then
// "-merged"; a name without "." unchanged.
QString suggestedSaveName(const QString& sourceName);

// Starts the merge of the batch on the first item (the request's): the
// batch's items as they stand are the merge's, its line in the mode of the
// kind (the editor shown when the preferences or the request's Alt key
// ask), the concat list written for the stream copy, then the merge job
// queued, with the merge's settings as `lend` gives them (empty: the first
// item's own). `answered` is told the outcome once, on a later turn (within
// the call when nothing starts): Cancelled when the user quit the editor
// or the start was stopped; Refused (told in a message) when the line or
// the list cannot be made.
void StartConcatMerge(const StartRequest& first, const MergeModeSettings& settings,
                      const std::function<void(StartOutcome)>& answered, SettingsLend lend = {});
void StartComplexFilterMerge(const StartRequest& first, const std::function<void(StartOutcome)>& answered,
                             SettingsLend lend = {});

} // namespace kestrova::merge
