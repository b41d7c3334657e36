#pragma once

// The loaders that fill the settings windows from a batch item. Each
// points its window at the item (and record) it shows, raises
// LoadingSettings while it fills the controls, so that their handlers
// store nothing back, and lowers it as its last step, whatever it was
// before (also when a control throws). None shows, sizes or titles a
// window or chooses a page.
//
// Each is given the item it shows by handle. A null item, one no longer in
// the batch list, or an item without the record a loader shows gives false
// at once: the flag, the module's record indexes and the window stay as
// they were, and the window is not even made.

#include "batch/flag_scope.h"
#include "records/records_fwd.h"

namespace kestrova {

// The General page, with the rotation box of the video window and the H.264
// bitstream box of the advanced window. True for every item in the list
// (it raises the flag before anything else).
bool LoadGeneralOptions(const BatchItemPtr& item);
// The Metadata page of the video filter window.
bool LoadMetadataSettings(const BatchItemPtr& item);
// The video window, from the item's (last) video record.
bool LoadVideoSettings(const BatchItemPtr& item);
// The audio window, from audio stream streamIndex, which becomes
// editingSelection().SelectedAudioStreamIndex.
bool LoadAudioSettings(const BatchItemPtr& item, qint64 streamIndex);
// The soft subtitle and hard-burn pages, from subtitle subtitleIndex, which
// becomes editingSelection().SelectedSubtitleIndex.
bool LoadSoftSubtitleSettings(const BatchItemPtr& item, qint64 subtitleIndex);
bool LoadHardburnSubtitleSettings(const BatchItemPtr& item, qint64 subtitleIndex);
// The advanced settings window and its three panels, from the item's
// advanced record, which becomes the one the window stores into. Empty
// segment and GIF texts get their defaults in the record. False, with
// nothing else changed, for a null item, one no longer in the list or one
// without an advanced record; LoadingSettings is lowered on every way out.
bool LoadAdvancedSettings(const BatchItemPtr& item);
// The Chapters page: the source's chapters in the chapter selector, the
// item's chapter metadata file in the chapter list, and the chapter
// options. False when the item has no chapters record.
bool LoadChapterMetadataFile(const BatchItemPtr& item);
// Deletes the item's chapter metadata file when it exists (nothing for a
// null item or one no longer in the list).
void DeleteChapterMetadataFile(const BatchItemPtr& item);

} // namespace kestrova
