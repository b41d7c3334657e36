#pragma once

#include "records/records.h"

namespace kestrova {

// The remembered item settings of the last import that began with an item
// selected; null until then.
struct RememberedItemSettings {
    BatchItemPtr SettingsHolder;
};
// The program's one snapshot (main thread); back to none with
// InitialiseModuleState.
RememberedItemSettings& rememberedSettings();

// Takes a snapshot of the item's settings into SettingsHolder (a new
// batchObject each time): twenty item settings and copies of its video,
// general, advanced, metadata, audio, filter and subtitle records.
void RememberItemSettings(const batchObject& item);

// Gives the snapshot held in SettingsHolder to the item, over its own
// values. Does nothing while no snapshot has been taken.
void ApplyRememberedSettings(batchObject& item);

} // namespace kestrova
