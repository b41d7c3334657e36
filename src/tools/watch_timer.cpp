/*
 * Runs one action from an optional child QTimer: setMode starts or stops the clock, and fire
 * checks the mode before each run.
 */
#include "tools/watch_timer.h"

#include <QTimer>

namespace kestrova {

WatchTimer::WatchTimer(int periodMs, bool running, std::function<void()> action, QObject* parent)
    : QObject(parent), m_periodMs(periodMs), m_action(std::move(action))
{
    if (running) {
        m_clock = new QTimer(this);
        m_clock->setInterval(periodMs);
        connect(m_clock, &QTimer::timeout, this, &WatchTimer::fire);
    }
}

void WatchTimer::setMode(Mode mode)
{
    m_mode = mode;
    if (!m_clock)
        return;
    if (mode == Off) {
        m_clock->stop();
        return;
    }
    m_clock->setSingleShot(mode == Single);
    m_clock->start();
}

void WatchTimer::detach()
{
    m_action = nullptr;
}

// The action is copied before the call, so a detach() made inside it does not destroy the function
// that is still running.
void WatchTimer::fire()
{
    if (m_mode == Off)
        return;
    // Turned off first, so an action that sets Single again to rearm keeps that mode.
    if (m_mode == Single)
        setMode(Off);
    // The action may switch the timer or take itself away.
    if (const std::function<void()> action = m_action)
        action();
}

} // namespace kestrova
