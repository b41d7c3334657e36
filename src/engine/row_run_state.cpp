/*
 * Copies a row's run figures out of an item and later writes them back. The two functions are a
 * matched pair: a field added to one must be added to the other, or the value of the job run in
 * between stays in the row.
 */
#include "engine/row_run_state.h"

#include "records/batch_item.h"

namespace kestrova::engine {

RowRunState rowRunStateOf(const BatchItem& item)
{
    RowRunState state;
    state.converted = item.IsConverted;
    state.failed = item.failure.isSet();
    state.failureReason = item.failure.reason();
    state.failureKeptOutput = item.failure.keptOutput();
    state.progress = item.Encoding_Progress;
    state.fileSize = item.EncodedFileSize;
    state.fps = item.Encoding_FPS;
    state.elapsed = item.EncodeElapsedTime;
    state.remaining = item.EncodeRemainingTime;
    state.statusText = item.StatusText;
    state.terminalOutput = item.EncodeTerminalOutput;
    state.terminalLine = item.TerminalLine;
    state.qValue = item.qValue;
    return state;
}

void giveBackRowRunState(BatchItem& item, const RowRunState& state)
{
    item.IsConverted = state.converted;
    // Reason and kept output are put back only for a failed state; otherwise clear() drops a
    // failure set since the copy was taken.
    if (state.failed)
        item.failure.set(state.failureReason, state.failureKeptOutput);
    else
        item.failure.clear();
    item.Encoding_Progress = state.progress;
    item.EncodedFileSize = state.fileSize;
    item.Encoding_FPS = state.fps;
    item.EncodeElapsedTime = state.elapsed;
    item.EncodeRemainingTime = state.remaining;
    item.StatusText = state.statusText;
    item.EncodeTerminalOutput = state.terminalOutput;
    item.TerminalLine = state.terminalLine;
    item.qValue = state.qValue;
}

} // namespace kestrova::engine
