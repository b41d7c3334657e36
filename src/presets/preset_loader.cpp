#include "presets/preset_loader.h"

namespace kestrova {

// Placeholder until the preset reader is written.
bool LoadPreset(const QString&, Integer)
{
    return false;
}

} // namespace kestrova
