/*
 * Lists when one subtitle stream of a file has pictures on screen, and writes the list as a piece
 * of JSON. The file is read packet by packet; each decoded event gets a start, and an end if it
 * tells one, in seconds from the file's start. Showings turns the events into spans, closing one
 * without an end at the next event's start. The reading stops at the end of the file, at a read
 * error, or at the first event past the limit given.
 */
#include "decoder/subtitle_showings.h"

#include "decoder/av_handles.h"
#include "decoder/file_decode.h"
#include "decoder/json_text.h"
#include "decoder/stream_read.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <cstdio>
#include <limits>

namespace kestrova::decoder {

namespace {

// The file's subtitle stream `nth` among its subtitle streams; -1 for none.
int nthSubtitleStream(const AVFormatContext& format, int nth)
{
    int seen = 0;
    for (unsigned i = 0; i < format.nb_streams; ++i) {
        if (format.streams[i]->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE)
            continue;
        // For streams video, audio, subtitle, subtitle, an `nth` of 1 gives index 3.
        if (seen++ == nth)
            return int(i);
    }
    return -1;
}

// The events as they come, into spans: an event without an end is held
// open until the next one starts.
class Showings {
public:
    explicit Showings(std::vector<SubtitleShowing>& shown) : m_shown(shown) {}

    // An event without pictures adds no span but ends an open one: pictures at 2 s without an end,
    // then an empty event at 5 s, give 2 to 5. A span that came with its own end is not shortened
    // by a later event.
    void take(double from, std::optional<double> to, bool pictures)
    {
        if (m_open) {
            // An event that starts before the open span did gives it a length of zero, not a
            // negative one.
            m_shown.back().to = std::max(m_shown.back().from, from);
            m_open = false;
        }
        if (!pictures)
            return;
        m_shown.push_back({from, to});
        // `m_open` means that the last span in the list has no end yet, so the list is not empty
        // when the next event closes it.
        m_open = !to;
    }

private:
    std::vector<SubtitleShowing>& m_shown;
    bool m_open = false;
};

} // namespace

SubtitleShowings readSubtitleShowings(const std::string& path, int stream, std::optional<int64_t> untilMicroseconds)
{
    SubtitleShowings showings;
    const OpenedInput input = openInput(path, &showings.error);
    const FormatHandle& format = input.format;
    if (!format)
        return showings;
    const int index = nthSubtitleStream(*format, stream);
    if (index < 0) {
        showings.error = "the file holds no subtitle stream " + std::to_string(stream);
        return showings;
    }
    AVStream* subtitles = format->streams[index];
    // Lets the reader skip the other streams' packets; the loop below still tests each packet's
    // index.
    for (unsigned i = 0; i < format->nb_streams; ++i)
        format->streams[i]->discard = int(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    const AVCodec* codec = avcodec_find_decoder(subtitles->codecpar->codec_id);
    // Without a codec the context stays null, so that one test covers both failures.
    CodecHandle decoder(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!decoder || avcodec_parameters_to_context(decoder.get(), subtitles->codecpar) < 0) {
        showings.error = "no decoder of its codec";
        return showings;
    }
    // The decoder times each event from its packet's, and gives an event
    // whose pictures tell no end its packet's length.
    decoder->pkt_timebase = subtitles->time_base;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        showings.error = "its decoder does not open";
        return showings;
    }
    // From here an empty list means that nothing was shown, not that the stream could not be read.
    showings.read = true;
    // The format's start time is in microseconds, as are the event times below; a file that tells
    // none starts at 0.
    const int64_t start = format->start_time != AV_NOPTS_VALUE ? format->start_time : 0;
    const auto seconds = [&](int64_t microseconds) { return double(microseconds - start) / AV_TIME_BASE; };
    Showings spans(showings.shown);
    const PacketHandle packet(av_packet_alloc());
    if (!packet)
        return showings;
    while (av_read_frame(format.get(), packet.get()) >= 0) {
        if (packet->stream_index != index) {
            av_packet_unref(packet.get());
            continue;
        }
        // Taken now, because the packet is cleared before the event's time is worked out.
        const int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        AVSubtitle event{};
        int got = 0;
        const int used = avcodec_decode_subtitle2(decoder.get(), &event, &got, packet.get());
        av_packet_unref(packet.get());
        if (used < 0 || !got)
            continue;
        // The event's time: its own where the decoder gives it, else its
        // packet's.
        int64_t at = event.pts;
        // A stamp of 90000 in a time base of 1/90000 becomes 1000000 microseconds.
        if (at == AV_NOPTS_VALUE && stamp != AV_NOPTS_VALUE)
            at = av_rescale_q(stamp, subtitles->time_base, AV_TIME_BASE_Q);
        if (at == AV_NOPTS_VALUE) {
            avsubtitle_free(&event);
            continue;
        }
        // Display times are milliseconds after the event's time: at 10 s, a start of 500 and an
        // end of 3000 give 10.5 s to 13 s.
        const int64_t from = at + int64_t(event.start_display_time) * 1000;
        // An end of 0, the largest 32-bit value, or one not after the start tells no usable end;
        // the span then stays open for the next event.
        const bool endless = event.end_display_time == 0
            || event.end_display_time == std::numeric_limits<uint32_t>::max()
            || event.end_display_time <= event.start_display_time;
        const std::optional<double> to =
            endless ? std::nullopt : std::optional<double>(seconds(at + int64_t(event.end_display_time) * 1000));
        // Read before the event is freed, which also clears its count.
        const bool pictures = event.num_rects > 0;
        avsubtitle_free(&event);
        // The limit counts from the file's start. The first event past it is not listed, but still
        // ends a span left open.
        if (untilMicroseconds && from - start > *untilMicroseconds) {
            spans.take(seconds(from), std::nullopt, false);
            break;
        }
        spans.take(seconds(from), to, pictures);
    }
    return showings;
}

std::string subtitleShowingsText(const SubtitleShowings& showings)
{
    // The leading comma makes this a further member of a JSON object already begun.
    std::string out = ",\"subtitles\":{\"read\":";
    out += showings.read ? "true" : "false";
    if (!showings.read) {
        return out + ",\"error\":\"" + plainJsonText(showings.error) + "\"}";
    }
    out += ",\"shown\":[";
    // Enough for any time here: 64-bit microseconds give at most 13 digits before the point.
    char number[48];
    for (size_t i = 0; i < showings.shown.size(); ++i) {
        const SubtitleShowing& s = showings.shown[i];
        std::snprintf(number, sizeof number, "%s[%.6f,", i == 0 ? "" : ",", s.from);
        out += number;
        // Only the last span can lack an end, as each event closes the one before:
        // "[2.000000,5.000000],[8.000000,null]".
        if (s.to) {
            std::snprintf(number, sizeof number, "%.6f]", *s.to);
            out += number;
        } else {
            out += "null]";
        }
    }
    out += "]}";
    return out;
}

} // namespace kestrova::decoder
