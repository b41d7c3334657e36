// The trimming window's range as the settings summary opens it.

#include "tools/ui/window_trimming.h"

namespace kestrova {

bool TimeSlide::setTimers()
{
    update();
    return true;
}

void WindowTrimming::previewTrim() {}

void WindowTrimming::buildSliderImages() {}

} // namespace kestrova
