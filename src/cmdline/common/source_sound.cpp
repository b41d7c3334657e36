/*
 * Reduces a source sound to channels and rate; a negative channel count from the layout lookup
 * becomes 0.
 */
#include "cmdline/common/source_sound.h"

#include "rules/audio_codec_limits.h"

#include <algorithm>

namespace kestrova {

std::pair<int, int> soundShape(const std::optional<SourceStream>& sound)
{
    if (!sound || (sound->layout.isEmpty() && !(sound->rate > 0)))
        return {0, 0};
    return {std::max(0, audioLayoutChannels(sound->layout)), int(sound->rate)};
}

} // namespace kestrova
