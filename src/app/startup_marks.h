#pragma once

// Named points of the program's start, for a benchmark to time: each step
// of the start-up calls startupMark() as it ends. Without a hook (the
// program itself) a mark does nothing.

namespace kestrova {

using StartupMarkHook = void (*)(const char* step);

void startupMark(const char* step);
// Installs `hook`; nullptr removes it.
void setStartupMarkHook(StartupMarkHook hook);

} // namespace kestrova
