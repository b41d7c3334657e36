#pragma once

// What an item's row shows of the item's own last run: converted or failed
// (and why), its progress, times, size, rate and terminal text. A tool's job
// (a merge, a disc, a movie of images) is carried by an item without being
// that item's run: the row's state is kept as the job is queued and given
// back as the job ends or leaves the queue, so that the row never offers a
// "Restart" or a "Retry" for an encode that did not happen.

#include "records/records_fwd.h"

#include <QString>

namespace kestrova::engine {

struct RowRunState {
    bool converted = false;
    bool failed = false;
    QString failureReason;
    QString failureKeptOutput;
    double progress = 0;
    QString fileSize;
    QString fps;
    QString elapsed;
    QString remaining;
    QString statusText;
    QString terminalOutput;
    QString terminalLine;
    qint64 qValue = 0;
};

RowRunState rowRunStateOf(const BatchItem& item);
void giveBackRowRunState(BatchItem& item, const RowRunState& state);

} // namespace kestrova::engine
