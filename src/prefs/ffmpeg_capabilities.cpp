/*
 * Holds the one capabilities object, made on first use, and the reset that assigns defaults.
 */
#include "prefs/ffmpeg_capabilities.h"

#include "batch/state_reset.h"

namespace kestrova {

FFmpegCapabilities& ffmpegCapabilities()
{
    static FFmpegCapabilities capabilities;
    return capabilities;
}

static const ModuleStateReset resetFFmpegCapabilities([] { ffmpegCapabilities() = {}; });

} // namespace kestrova
