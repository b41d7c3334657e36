#pragma once

// The ffmpeg executable in use and what it was found to offer. The settings
// reader chooses the executable from the preferences' list; the check of a
// chosen executable (ffmpeg/) sets the flags, which the presets menu, the
// add-filter entries and the command-line builders read.

#include "records/record_types.h"

namespace kestrova {

struct FFmpegCapabilities {
    File CurrentFFmpegExecutable; // null until one is chosen
    bool FFmpegHasLibvidstab = false;
    bool FFmpegHasLibvorbis = false;
    bool FFmpegHasLibxvid = false;
    bool FFmpegHasLibxavs = false; // the AVS encoder, for the presets menu's AVS entries
    bool FFmpegHasMcdeint = false; // the mcdeint filter, for its add-filter entry
};

// The program's one set (main thread); back to the first values with
// InitialiseModuleState.
FFmpegCapabilities& ffmpegCapabilities();

} // namespace kestrova
