/*
 * Reads the mode from QTimer's own active and single-shot state instead of storing it, so a single
 * shot that has fired reads as off and can be armed again with setMode().
 */
#include "ui/main/mode_timer.h"

namespace kestrova {

ModeTimer::ModeTimer(QObject* parent, int periodMs, Mode mode) : QTimer(parent)
{
    // The period is set first, since setMode() may start the timer at once.
    setInterval(periodMs);
    setMode(mode);
}

ModeTimer::Mode ModeTimer::mode() const
{
    if (!isActive())
        return ModeOff;
    return isSingleShot() ? ModeSingle : ModeMultiple;
}

void ModeTimer::setMode(Mode mode)
{
    if (mode == this->mode())
        return;
    switch (mode) {
    case ModeOff:
        stop();
        break;
    case ModeSingle:
        setSingleShot(true);
        start();
        break;
    case ModeMultiple:
        setSingleShot(false);
        start();
        break;
    }
}

void ModeTimer::setPeriod(int ms)
{
    const Mode current = mode();
    setInterval(ms);
    if (current != ModeOff)
        setMode(current);
}

} // namespace kestrova
