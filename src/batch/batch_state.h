#pragma once

namespace kestrova {

// True when at least one item of the batch list is queued (status 1).
bool AnyItemQueued();

// True when at least one item of the batch list is converting (IsConverting);
// the status is not looked at.
bool AnyItemConverting();

// True when some item is converting or waiting to be converted: an item whose
// IsConverting is True, or whose status is 1 (queued).
bool AnyItemConvertingOrQueued();

} // namespace kestrova
