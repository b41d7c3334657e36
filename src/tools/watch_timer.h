#pragma once

// The timers of the watch folders: a period, a mode (off, one more tick,
// a tick every period) and an action that can be taken away again. Ticks
// come on the main thread from the event loop; a timer made without its
// clock running keeps its mode and period but never ticks by itself, and
// the tests tick it with fire().

#include <QObject>

#include <functional>

class QTimer;

namespace kestrova {

class WatchTimer : public QObject {
    Q_OBJECT
public:
    enum Mode { Off = 0, Single = 1, Multiple = 2 };

    WatchTimer(int periodMs, bool running, std::function<void()> action, QObject* parent = nullptr);

    Mode mode() const { return m_mode; }
    int period() const { return m_periodMs; }
    // Switching to Single or Multiple starts a new period.
    void setMode(Mode mode);
    // Takes the action away: no later tick runs anything.
    void detach();
    bool attached() const { return bool(m_action); }

    // One tick, as the clock gives it: nothing while the timer is off; a
    // single-shot timer is off when its action runs.
    void fire();

private:
    int m_periodMs;
    Mode m_mode = Off;
    std::function<void()> m_action;
    QTimer* m_clock = nullptr; // null when the timer does not tick by itself
};

} // namespace kestrova
