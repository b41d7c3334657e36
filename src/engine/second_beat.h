#pragma once

// The program's one-second beat: one timer that wakes the main thread once
// a second for everything that follows the running jobs by the second (the
// jobs' clocks, the batch scheduler's periodic pass), so that two jobs and
// the scheduler cost one wake-up a second, not one each at its own moment.
//
// A listener joins with what it does on each beat and leaves with the id it
// was given; the timer runs while anyone listens. A listener that keeps
// time (a job's clock) joining while no other one does starts the beat's
// second again, so that the job's first second is a whole one; a clock
// that joins a beat already running takes its phase, and skips a first
// beat less than half a second away, so that it counts its seconds to the
// nearest one. A listener may join or leave during a beat: one that joined
// then waits for the next beat, one that left is not called.
//
// Everything runs on the main thread.

#include <QElapsedTimer>
#include <QPointer>

#include <functional>
#include <vector>

class QTimer;

namespace kestrova {

class SecondBeat {
public:
    static constexpr int PeriodMs = 1000;

    enum class Keeps { Nothing, Time };

    // Calls `onBeat` on every beat from the next one on, until leave(id).
    int join(std::function<void()> onBeat, Keeps keeps = Keeps::Nothing);
    void leave(int id);
    bool isJoined(int id) const;

    // True while a listener that keeps time listens.
    bool keepsTime() const;
    // The next beat comes a whole period from now.
    void restartSecond();
    bool isRunning() const;
    // The beats so far (the tests' count of wake-ups).
    quint64 beats() const { return beats_; }

private:
    struct Listener {
        int id;
        Keeps keeps;
        std::function<void()> onBeat;
        // When it joined, on the beat's clock (a time keeper's first beat).
        qint64 joinedMs;
    };
    void beat();

    std::vector<Listener> listeners_;
    int nextId_ = 1;
    quint64 beats_ = 0;
    QPointer<QTimer> timer_;
    QElapsedTimer clock_;
};

// The program's one beat.
SecondBeat& secondBeat();

} // namespace kestrova
