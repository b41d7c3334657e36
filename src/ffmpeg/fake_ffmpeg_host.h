#pragma once

// An FFmpegHost for tests: counts the calls.

#include "batch/batch_list_view.h"
#include "ffmpeg/ffmpeg_host.h"

namespace kestrova {

class FakeFFmpegHost : public FFmpegHost {
public:
    // Nothing is left selected, as the batch list has it.
    void batchEmptied() override
    {
        ++emptied;
        batchListView().SelectedBatchIndex = -1;
    }
    int emptied = 0;
};

} // namespace kestrova
