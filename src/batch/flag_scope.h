#pragma once

// Raising a flag for the length of a call.
//
// The rule: a FlagScope sets its flag when it is made and puts back the
// value the flag had before when it ends, on every way out of the scope
// (return, exception). Nested scopes of one flag therefore unwind to the
// outer scope's value, never to a fixed one. The one flag that must end
// lowered whatever it was before, LoadingSettings at the end of a load, has
// its own scope below; other code that must leave a flag raised (or lowered)
// after it returns does so by a plain assignment with a comment saying why.

#include "records/record_types.h"

namespace kestrova {

// Raised while a loader fills a settings window or the format rules run:
// the controls' change handlers store nothing then. Lowered again with
// InitialiseModuleState.
extern bool LoadingSettings;

class FlagScope {
public:
    explicit FlagScope(bool& flag, bool value = true) : m_flag(flag), m_previous(flag) { m_flag = value; }
    ~FlagScope() { m_flag = m_previous; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
    bool m_previous;
};

// LoadingSettings raised for the scope: the controls' change handlers of
// the settings windows store nothing while a loader fills them.
class LoadingSettingsScope : public FlagScope {
public:
    LoadingSettingsScope() : FlagScope(LoadingSettings) {}
};

// LoadingSettings raised for a load and lowered at its end, not put back, on
// every way out (also when a control throws): a loader ends the loading that
// the format rules raise before their chain of loaders.
class LoadingSettingsUntilEnd {
public:
    LoadingSettingsUntilEnd() { LoadingSettings = true; }
    ~LoadingSettingsUntilEnd() { LoadingSettings = false; }
    LoadingSettingsUntilEnd(const LoadingSettingsUntilEnd&) = delete;
    LoadingSettingsUntilEnd& operator=(const LoadingSettingsUntilEnd&) = delete;
};

} // namespace kestrova
