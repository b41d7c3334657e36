#pragma once

// Reading ffmpeg's progress lines ("frame= ... fps= ... q= ... size= ...
// time= ...") into an item's progress fields. A chunk is what one read of
// ffmpeg's console output returned; it is parsed alone, and only its first
// progress line counts.

#include "records/records.h"

#include <QString>

namespace kestrova::engine {

// The job's length and the highest elapsed time seen, in whole seconds.
struct ProgressCounters {
    Integer progressmax = 0;
    Integer progressvalue = 0;
};

// The pieces of a chunk's first progress line, under the engine's rules.
struct ProgressFields {
    bool hasTime = false;   // the chunk holds "time="
    Integer elapsed = 0;    // the time value, whole seconds
    Integer sizeKB = 0;     // the size value (ffmpeg's kilobytes)
    Integer quantiser = 0;  // the "q=" value, whole
    QString fps;            // the four characters after "fps="
};
ProgressFields readProgressFields(const QString& chunk);

// The size text "<size> (<estimated final size>)" with `gap` between the
// two; the estimate is the size the output reaches if it grows at the same
// rate until the end. For a job of unknown length only the size is given.
QString sizeWithEstimate(Integer sizeKB, Integer elapsed, Integer progressmax, const QString& gap);

// The percentage for an elapsed time; 0 for a job of unknown length.
double progressPercent(Integer elapsed, Integer progressmax);

// A one-pass run's chunk: size, estimate, progress, fps and quantiser.
void parseOnePassChunk(const QString& chunk, batchObject& item, ProgressCounters& counters);

// A multi-pass run's chunk: the size gates everything; the quantiser is
// read when `readQuantiser` is set.
void parseMultiPassChunk(const QString& chunk, batchObject& item, ProgressCounters& counters,
                         bool readQuantiser);

// A chunk that holds both of ffmpeg's timestamp warnings is left out of the
// one-pass run's terminal log.
bool isTimestampWarningChunk(const QString& chunk);

// The elapsed seconds of a chunk's "time=" value, for the analysis passes
// that show progress; hasTime false when the chunk holds none.
struct PassTime {
    bool hasTime = false;
    Integer seconds = 0;
};
PassTime readPassTime(const QString& chunk);

} // namespace kestrova::engine
