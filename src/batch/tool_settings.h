#pragma once

// The settings a tool (the merge, Make DVD, images to movie) gives the item
// that carries its job, kept apart from the item's own. The tool takes a
// copy of the item's settings when it opens and changes only that copy; the
// item holds the copy only while the tool lends it: for one step that goes
// through the settings windows or the line builder (which act on the item),
// or for the length of the job that the step started. Every way out of a
// loan gives the item its own settings back, the very records it had, so
// that nothing of a tool's set-up is ever the user's: not before the job,
// not after it, not for the files added later.

#include "records/records_fwd.h"

#include <functional>
#include <memory>

namespace kestrova {

// Swaps every setting a tool may change between two items: the item
// settings a paste copies (with the normalisation threshold), the setting
// records (video, audio, subtitle, metadata, general, advanced, filters),
// the output file and the name's prefix and suffix. The records change
// places, they are not copied.
void swapToolSettings(BatchItem& a, BatchItem& b);

class ToolSettings {
public:
    ToolSettings() = default;
    ~ToolSettings() { *m_self = nullptr; }
    ToolSettings(const ToolSettings&) = delete;
    ToolSettings& operator=(const ToolSettings&) = delete;

    // The tool's own copy of the item's settings.
    void take(const BatchItemPtr& item);
    // The copy goes; the item keeps its own settings.
    void drop();
    // The item while it is in the batch, else null.
    BatchItemPtr item() const;
    // The tool's copy (null before take): a step that needs no window
    // changes it directly.
    BatchItem* settings() const { return m_settings.get(); }
    // Whether a step runs with the copy lent (the item holds it then, and
    // settings() the item's own).
    bool lending() const { return m_lending; }

    // Runs `step` with the copy lent to the item, which the step gets; what
    // the step leaves on the item is the tool's copy afterwards, and the
    // item has its own settings back on every way out. A lend inside a
    // lend runs its step on the item as it is. Does nothing without a copy
    // or once the item has left the batch.
    void lend(const std::function<void(BatchItem& lent)>& step);

    // As lend, for the step that starts the tool's job: when it returns
    // true (a job now carries the settings), the item keeps them until the
    // job ends (ReturnLentSettings), and the tool's copy is the job's.
    // Returns the step's answer.
    bool lendForJob(const std::function<bool(BatchItem& lent)>& step);

    // For a start that goes on over later turns: runs each of its steps as
    // lend does (as lendForJob when `forJob`) while this copy is still the
    // one for `item`; false when it ran no step (this is gone, or holds no
    // copy for the item now).
    std::function<bool(const std::function<bool()>& step, bool forJob)> lender(const BatchItemPtr& item) const;

private:
    std::weak_ptr<BatchItem> m_item;
    std::shared_ptr<BatchItem> m_settings;
    bool m_lending = false;
    std::shared_ptr<ToolSettings*> m_self = std::make_shared<ToolSettings*>(this);
};

// Gives the item its own settings back when a job carries lent ones (the
// job's end, a queued job taken off the queue); otherwise nothing changes.
void returnLentSettings(BatchItem& item);

// Whether the item holds settings lent for a job.
bool holdsLentSettings(const BatchItem& item);

} // namespace kestrova
