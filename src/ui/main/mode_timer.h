#pragma once

// A timer with the three modes the handlers switch between: off, single
// (fires once, then is off) and multiple (fires every period). Its action is
// QTimer::timeout.

#include <QTimer>

namespace kestrova {

class ModeTimer : public QTimer {
    Q_OBJECT
public:
    enum Mode { ModeOff = 0, ModeSingle = 1, ModeMultiple = 2 };

    explicit ModeTimer(QObject* parent = nullptr, int periodMs = 1000, Mode mode = ModeOff);

    Mode mode() const;
    // Switching an off timer on starts its period; setting the mode it
    // already has changes nothing.
    void setMode(Mode mode);
    int period() const { return interval(); }
    void setPeriod(int ms); // keeps the mode
};

} // namespace kestrova
