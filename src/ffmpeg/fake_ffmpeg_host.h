#pragma once

// An FFmpegHost for tests: counts the calls.

#include "ffmpeg/ffmpeg_host.h"

namespace kestrova {

class FakeFFmpegHost : public FFmpegHost {
public:
    void batchEmptied() override { ++emptied; }
    int emptied = 0;
};

} // namespace kestrova
