#pragma once

// The loaders that fill the settings windows from a batch item. Each raises
// LoadingSettings while it fills its window, so that the controls' handlers
// store nothing back; none of them shows, sizes or titles a window.
//
// So far they fill what the windows have (the codec popups) and keep the
// module's record indexes; the rest comes with the windows' own work.

#include "batch/flag_scope.h"
#include "records/records.h"

namespace kestrova {

void LoadGeneralOptions(Integer itemIndex);
// False (nothing changed) when the item has no metadata record.
bool LoadMetadataSettings(Integer itemIndex);
// False when the item has no video record; chooses the codec popup's row
// by the record's codec.
bool LoadVideoSettings(Integer itemIndex);
// The audio stream loader is LoadAudioSettings (window_stream_settings.h).
// False when the item has no subtitle record; set SelectedSubtitleIndex.
bool LoadSoftSubtitleSettings(Integer itemIndex, Integer subtitleIndex);
bool LoadHardburnSubtitleSettings(Integer itemIndex, Integer subtitleIndex);
// The advanced settings window and its three panels, from the item's
// advanced record, which becomes the one the window stores into. Empty
// segment and GIF texts get their defaults in the record. False, with
// nothing changed, when there is no such item or it has no advanced record;
// LoadingSettings is lowered on every way out.
bool LoadAdvancedSettings(Integer itemIndex);
// False when the item has no chapters record.
bool LoadChapterMetadataFile(Integer itemIndex);
// Deletes the item's chapter metadata file when it exists.
void DeleteChapterMetadataFile(Integer itemIndex);

} // namespace kestrova
