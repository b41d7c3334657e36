#pragma once

// The program's shared working state. Windows, timers, module routines and
// job controllers read and write these variables directly; all of them run
// on the main thread.

#include "batch/batch_list.h"
#include "records/records.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace kestrova {

// The batch list (its selection: batch/batch_list_view.h)
extern BatchList BatchItems;

// The loading flag
extern Boolean LoadingSettings;

// The command-line editor's answer and the built line's aspect ratio
extern Boolean CommandLineEditCancelled;
extern String AspectRatioText;

// The module initialisers: empty arrays, the few non-zero first values, and
// every other variable at its type's zero. Runs once before the application
// object exists (tests call it to start from a clean state).
void InitialiseModuleState();

// Shared state kept by its owner elsewhere registers how it goes back to its
// first values; InitialiseModuleState runs every registered reset. Define one
// at namespace scope beside the state's accessor, so that any program using
// the state links the reset with it.
struct ModuleStateReset {
    explicit ModuleStateReset(void (*reset)());
};

// True when some item is converting or waiting to be converted: an item whose
// IsConverting is True, or whose status is 1 (queued).
bool AnyItemConvertingOrQueued();

} // namespace kestrova
