#pragma once

// The filters of a job's picture, run on some of its source's pictures so
// that they can be compared with the job's output: a chain of ffmpeg's
// filters as the job's line writes it after "-vf", each picture given to
// it at the time the job's graph sees it (its time on the source's time
// line less the line's seek), and each it gives back timed on the source's
// time line again. The chain is only for filters that make each picture
// from one source picture and its time: nothing is held back between
// pictures but what they hold themselves.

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

class PictureGraph {
public:
    using Take = std::function<bool(double seconds, const AVFrame& frame)>;

    explicit PictureGraph(PictureChain chain);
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

    PictureChain m_chain;
    std::unique_ptr<Held> m_held;
    std::string m_error;
};

} // namespace kestrova::decoder
