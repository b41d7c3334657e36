#pragma once

// The file engine that lets QFile, QFileInfo and QDir work on names of raw
// bytes (platform/native_names.h). It is the one place that builds on Qt's
// private file engine headers, and it is installed only once such a name is
// met: until then Qt's own engine does every file operation, at Qt's own
// cost. Once installed it takes a path only where a name of raw bytes needs
// it (platform/native_names.h's `takenByBytes`).

namespace kestrova::platform {

// Installs the engine (once; later calls do nothing).
void installNativeNameEngine();

// True once the engine is installed.
bool nativeNameEngineInstalled();

} // namespace kestrova::platform
