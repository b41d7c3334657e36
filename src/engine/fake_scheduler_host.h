#pragma once

// A SchedulerHost for tests and benchmarks: records the jobs each pass
// started, the jobs that ended and what every pass found active, and can
// call back on the starts and the passes.

#include "engine/scheduler_host.h"

#include <functional>
#include <vector>

namespace kestrova {

class FakeSchedulerHost : public SchedulerHost {
public:
    void jobStarted(const BatchItemPtr& item) override
    {
        started.push_back(item);
        if (onStart)
            onStart(item);
    }
    void jobEnding(const BatchItemPtr& item) override { ended.push_back(item); }
    void followActiveItems(bool anyActive) override
    {
        passes.push_back(anyActive);
        if (onPass)
            onPass(anyActive);
    }

    // The items whose jobs were started, in the order started.
    std::vector<BatchItemPtr> started;
    // The items whose jobs began their endings, in that order.
    std::vector<BatchItemPtr> ended;
    // One entry per pass: whether it found an item queued or encoding.
    std::vector<bool> passes;
    std::function<void(const BatchItemPtr&)> onStart;
    std::function<void(bool)> onPass;
};

} // namespace kestrova
