#pragma once

namespace kestrova {

// True when at least one item of the batch list is queued (status 1).
bool AnyItemQueued();

// True when at least one item of the batch list is converting (IsConverting);
// the status is not looked at.
bool AnyItemConverting();

} // namespace kestrova
