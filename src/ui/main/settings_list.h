#pragma once

// The settings summary list of the main window's right pane (one row per
// settings group of the selected item, each opening its editor), and the
// refresh of the batch list with its counter label.
//
// Every row carries text cells: column 1 the caption (beginning with a
// blank), column 2 the kind letter with the record's index for numbered
// kinds ("G", "D", "T", "M0", "C0", "V0", "A1", "S0", "F3"), column 3 the
// codec of an audio row.

#include "records/records_fwd.h"
#include "ui/filters/filter_pages.h" // FilterRoutes

#include <vector>

namespace kestrova {

// Rebuilds the summary from the item at batchListView().SelectedBatchIndex: False and no
// change without a selected item; one blank row (False) while ClickedRow is
// -1; otherwise the rows (True). An audio codec that the audio window's
// codec list does not offer becomes the list's second entry.
bool BuildSettingsList();

// Opens subtitle record `subtitleIndex` of the selected item in the general
// settings window: its soft page (520 x 470, page 3) or its hard-burn page
// (520 x 530, page 4), titled `title`, shown when hidden.
void openSubtitleSettingsPage(qint64 subtitleIndex, const QString& title, bool hard);

// Opens the selected item's general options (the general settings window
// at 520 x 615, page 1, with "Always encode all available streams"), shown
// when hidden.
void openGeneralOptions();

// Rebuilds the batch list's rows, one per item of BatchItems, then
// UpdateFileCountLabel.
void RefreshBatchList();

// Repaints the add buttons and the summary, and writes the counter: "No
// Files", "<queued> Queues <encoding> Encoding" while items encode, else
// "<rows> Files <queued> Queues".
void UpdateFileCountLabel();

} // namespace kestrova
