#pragma once

// A batch start as the tests wait for it: StartItemEncoding looks at the
// item's files beside the window, and the start goes on from the answer on
// a later turn of the event loop.

#include "cmdline/encode_starter.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>

namespace kestrova::test {

// Runs the event loop until `told` holds, one round of the events at a
// time: the scheduler's pass that a queued job asks for comes on the round
// after the answer, as it comes after a click, so the job is seen queued
// before it starts. False when it did not within patientMs(quietMs).
inline bool waitForStartAnswer(const std::function<bool()>& told, int quietMs)
{
    QElapsedTimer clock;
    clock.start();
    qint64 limit = quietMs;
    while (!told()) {
        if (clock.hasExpired(limit)) {
            if (limit != quietMs)
                return false;
            limit = patientMs(quietMs);
            continue;
        }
        QCoreApplication::processEvents();
        if (!told())
            QThread::usleep(200);
    }
    return true;
}

// Starts the item as its Start button does and runs the event loop until
// its start has been answered: true when its job was queued, false when the start was refused or cancelled, or did not
// answer within patientMs(quietMs) (quietMs on a quiet machine).
inline bool startAndWait(const StartRequest& request, int quietMs = 60000)
{
    const auto queued = std::make_shared<std::optional<bool>>();
    if (!StartItemEncoding(request, [queued](bool isQueued) { *queued = isQueued; }))
        return false;
    return waitForStartAnswer([queued] { return queued->has_value(); }, quietMs) && **queued;
}

// A tool's start (`begin`, given the answer to pass on) as its window
// makes it, and the event loop run until it has answered: its outcome, or
// nullopt where it did not answer in time.
inline std::optional<StartOutcome>
toolStartAnswer(const std::function<void(std::function<void(StartOutcome)> answered)>& begin, int quietMs = 60000)
{
    const auto outcome = std::make_shared<std::optional<StartOutcome>>();
    begin([outcome](StartOutcome answer) { *outcome = answer; });
    if (!waitForStartAnswer([outcome] { return outcome->has_value(); }, quietMs))
        return std::nullopt;
    return *outcome;
}

} // namespace kestrova::test
