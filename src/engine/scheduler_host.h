#pragma once

// What the batch scheduler asks of the windows: the batch counts after a
// job has started and after its ending has begun, and whether anything is queued or encoding after each
// pass (the window repaints the rows of running jobs and shows its busy
// animation only then). The main window installs its host with
// setSchedulerHost(); without one the quiet default below shows nothing.
//
// The calls come from the scheduler on the main thread and must return
// without waiting for the user.

#include "records/records_fwd.h"

namespace kestrova {

class SchedulerHost {
public:
    virtual ~SchedulerHost() = default;

    // A pass has started the job of `item` (its MainEngine is initialised).
    virtual void jobStarted(const BatchItemPtr& item) {}
    // The job of `item` has begun its ending: the item is idle again, the
    // count lowered (every kind of job, a tool's too).
    virtual void jobEnding(const BatchItemPtr& item) {}
    // The end of every pass: true while an item is queued or encoding.
    virtual void followActiveItems(bool anyActive) {}
};

// The host in use; the quiet one until setSchedulerHost() installs another.
SchedulerHost& schedulerHost();
// Installs `host` (not owned); nullptr restores the quiet host.
void setSchedulerHost(SchedulerHost* host);

} // namespace kestrova
