#pragma once

// A batch start as the tests wait for it: StartItemEncoding looks at the
// item's files beside the window, and the start goes on from the answer on
// a later turn of the event loop.

#include "cmdline/encode_starter.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <memory>
#include <optional>

namespace kestrova::test {

// Starts the item as its Start button does and runs the event loop until
// its start has been answered: true when its job was queued, false when the start was refused or cancelled, or did not
// answer within patientMs(quietMs) (quietMs on a quiet machine).
inline bool startAndWait(const StartRequest& request, int quietMs = 60000)
{
    const auto queued = std::make_shared<std::optional<bool>>();
    if (!StartItemEncoding(request, [queued](bool isQueued) { *queued = isQueued; }))
        return false;
    // One round of the events at a time: the scheduler's pass that a queued
    // job asks for comes on the round after the answer, as it comes after
    // a click, so the job is seen queued before it starts.
    QElapsedTimer clock;
    clock.start();
    qint64 limit = quietMs;
    while (!*queued) {
        if (clock.hasExpired(limit)) {
            if (limit != quietMs)
                return false;
            limit = patientMs(quietMs);
            continue;
        }
        QCoreApplication::processEvents();
        if (!*queued)
            QThread::usleep(200);
    }
    return **queued;
}

} // namespace kestrova::test
