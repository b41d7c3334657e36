#pragma once

#include "records/records.h"

namespace kestrova {

// Takes a snapshot of the item's settings into SettingsHolder (a new
// batchObject each time): twenty item settings and copies of its video,
// general, advanced, metadata, audio, filter and subtitle records.
void RememberItemSettings(const batchObject& item);

// Gives the snapshot held in SettingsHolder to the item, over its own
// values. Does nothing while no snapshot has been taken.
void ApplyRememberedSettings(batchObject& item);

} // namespace kestrova
