#pragma once

// The time each decoded picture is shown at, in its stream's time base. An
// AVI stores no showing times: a decoder that holds pictures back for
// their order (B-frames) hands out its last ones, once the packets end,
// with no time at all. Such a picture is shown one picture's time after
// the one before it, as a player shows it.

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include <algorithm>
#include <optional>

namespace kestrova::decoder {

class FrameClock {
public:
    // The frame's time; nullopt where neither it nor a picture before it
    // in this read tells one.
    std::optional<int64_t> timeOf(const AVFrame& frame, const AVStream& stream)
    {
        const int64_t told = frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
        if (told != AV_NOPTS_VALUE)
            m_last = told;
        else if (m_last)
            m_last = *m_last + step(frame, stream);
        return m_last;
    }

    // A read that starts again (after a seek) has no picture before.
    void restart() { m_last.reset(); }

private:
    static int64_t step(const AVFrame& frame, const AVStream& stream)
    {
        if (frame.pkt_duration > 0)
            return frame.pkt_duration;
        AVRational rate = stream.avg_frame_rate;
        if (rate.num <= 0 || rate.den <= 0)
            rate = stream.r_frame_rate;
        if (rate.num <= 0 || rate.den <= 0)
            rate = AVRational{25, 1};
        return std::max<int64_t>(1, av_rescale_q(1, av_inv_q(rate), stream.time_base));
    }

    std::optional<int64_t> m_last;
};

} // namespace kestrova::decoder
