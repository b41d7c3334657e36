#pragma once

// The streams of a source's probe listing (the "Stream #0:1(eng): Audio:
// aac (LC), 48000 Hz, stereo, fltp" lines the import keeps of each kind),
// read once into values for the plan of its output.

#include <QString>

#include <vector>

namespace kestrova {

struct ProbedStream {
    QString specifier; // "0:1", as the line's map names it; empty where the line names none
    int index = -1;    // the stream's number in its input ("#0:1" gives 1); -1 for none
    QString codec;     // by ffmpeg's name ("vp9", "aac"); empty for none
    int channels = 0;  // a sound's, where the line names a layout ffmpeg counts; 0 otherwise
};

// One value for each line of `listing` ("\r\n" between them), in order.
std::vector<ProbedStream> probedStreams(const QString& listing);

} // namespace kestrova
