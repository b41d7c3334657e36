#pragma once

// The main thread's own beat, for the tests that hold the window to never
// waiting on a file system: a timer of the main thread counts its turns
// and, while measuring, keeps the longest gap between two of them (the
// window waits for no look, not even for a while).

#include "support/test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace kestrova::test {

class MainThreadBeat {
public:
    MainThreadBeat()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            ++beats_;
            const qint64 gap = sinceBeat_.restart();
            if (measuring_)
                longestGap_ = std::max(longestGap_, gap);
        });
        sinceBeat_.start();
        timer_.start(20);
    }

    int beats() const { return beats_; }
    // Runs the event loop until the main thread has beaten `count` more
    // times; false when it stood still (the wait is a patient one).
    bool beatsOn(int count = 10)
    {
        const int from = beats_;
        return runEventsUntil([&] { return beats_ >= from + count; }, 60000);
    }
    void startMeasuring()
    {
        QCoreApplication::processEvents();
        sinceBeat_.restart();
        measuring_ = true;
    }
    // The longest gap since startMeasuring, in ms; the measure ends.
    qint64 stopMeasuring()
    {
        measuring_ = false;
        return std::exchange(longestGap_, 0);
    }

private:
    QTimer timer_;
    QElapsedTimer sinceBeat_;
    int beats_ = 0;
    bool measuring_ = false;
    qint64 longestGap_ = 0;
};

} // namespace kestrova::test
