#pragma once

// The filters of a job's picture, run on some of its source's pictures so
// that they can be compared with the job's output: a chain of ffmpeg's
// filters as the job's line writes it after "-vf", each picture given to
// it at the time the job's graph sees it, and each it gives back timed on
// the source's time line again. ffmpeg gives its graph the picture's own
// timestamp in its stream's time base, less the file's start and the
// line's seek rescaled to that base; the chain gets the very same numbers,
// for a filter that reckons with them in floating point (a subtitle burn
// truncates each picture's time to whole milliseconds, and a time of
// 1.08 s taken in microseconds comes out at 1079) draws what the encode
// drew only from them. The chain is only for filters that make each picture
// from one source picture and its time: nothing is held back between
// pictures but what they hold themselves, and a source within the chain
// gives what it gives whatever the time (a logo's still picture, read by
// its movie filter and laid over each one).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct AVFrame;

namespace kestrova::decoder {

struct PictureChain {
    std::string text;             // the chain, as after "-vf"
    int64_t seekMicroseconds = 0; // the source's time at the graph's time 0
};

// The stream whose pictures the chain gets: its time base, and the file's
// start in it and in microseconds (as the format gives it, 0 for none).
struct PictureClock {
    int timeBaseNum = 1;
    int timeBaseDen = 1000000;
    int64_t startTimestamp = 0;
    int64_t startMicroseconds = 0;
};

class PictureGraph {
public:
    using Take = std::function<bool(double seconds, const AVFrame& frame)>;

    explicit PictureGraph(PictureChain chain, PictureClock clock = {});
    ~PictureGraph();
    PictureGraph(const PictureGraph&) = delete;
    PictureGraph& operator=(const PictureGraph&) = delete;

    // Gives the picture shown at `seconds` to the chain (set up for the
    // first picture's size and format), and each picture the chain gives
    // back to `take`; false once `take` has had enough, or where the chain
    // cannot be set up or run (error() says why).
    bool push(double seconds, const AVFrame& frame, const Take& take);
    // The chain's last pictures, once no more are given.
    void finish(const Take& take);
    // The chain is set up again for the next read.
    void reset();
    const std::string& error() const { return m_error; }

private:
    struct Held;
    bool setUp(const AVFrame& frame);
    bool drain(const Take& take);

    // The stream's timestamp of a picture shown at `seconds`, and the time
    // shown of the stream's timestamp `at`.
    int64_t timestampOf(double seconds) const;
    double secondsOf(int64_t at) const;
    // What ffmpeg adds to each timestamp before its graph: the file's
    // start and the seek taken off, in the stream's time base.
    int64_t graphOffset() const;

    PictureChain m_chain;
    PictureClock m_clock;
    std::unique_ptr<Held> m_held;
    std::string m_error;
};

} // namespace kestrova::decoder
