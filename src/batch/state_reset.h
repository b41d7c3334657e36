#pragma once

// Putting the program's state back to its first values. Each group of
// shared state lives with its owner (the batch list in batch/batch_list.h,
// LoadingSettings in batch/flag_scope.h, the others behind one accessor
// each) and registers its reset here; all of it is main-thread state.

namespace kestrova {

// The module initialisers: the batch list empty, LoadingSettings lowered,
// and every registered reset run. Runs once before the application
// object exists (tests call it to start from a clean state).
void initialiseModuleState();

// Shared state kept by its owner elsewhere registers how it goes back to its
// first values; InitialiseModuleState runs every registered reset. Define one
// at namespace scope beside the state's accessor, so that any program using
// the state links the reset with it.
struct ModuleStateReset {
    explicit ModuleStateReset(void (*reset)());
};

} // namespace kestrova
