#include "decoder/key_frames.h"

#include "decoder/av_handles.h"
#include "decoder/json_text.h"
#include "decoder/stream_read.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <sstream>
#include <vector>

namespace kestrova::decoder {

namespace {

// How far ahead of the time asked a stretch's read goes: past the pictures
// shown before it but decoded after it (a stream's reordering is well below).
constexpr int64_t kReadPastMicroseconds = int64_t(2) * AV_TIME_BASE;

struct Stretch {
    bool reachedStart = false;
    std::optional<int64_t> decodedAt;
    std::optional<int64_t> shownAt;
};

// Reads the picture's packets from `fromMicroseconds` (the file's start
// when 0) to a little past `atMicroseconds`, noting the last key frame
// shown at or before it.
Stretch readStretch(AVFormatContext* format, int index, int64_t start, int64_t fromMicroseconds, int64_t atMicroseconds)
{
    Stretch stretch;
    if (fromMicroseconds <= 0) {
        stretch.reachedStart = true;
        // A stream whose times may jump is read from its first byte; an
        // indexed container (Matroska, MP4, AVI) from its start time, which
        // its index knows.
        const bool jumps = (format->iformat->flags & AVFMT_TS_DISCONT) != 0;
        if (jumps ? av_seek_frame(format, -1, 0, AVSEEK_FLAG_BYTE) < 0
                  : av_seek_frame(format, -1, start, AVSEEK_FLAG_BACKWARD) < 0)
            return stretch;
    } else if (avformat_seek_file(format, -1, INT64_MIN, start + fromMicroseconds, start + fromMicroseconds, 0) < 0) {
        return stretch;
    }
    const AVRational base = format->streams[index]->time_base;
    const PacketHandle packet(av_packet_alloc());
    if (!packet)
        return stretch;
    while (av_read_frame(format, packet.get()) >= 0) {
        const bool picture = packet->stream_index == index;
        int64_t dts = packet->dts;
        const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : dts;
        const bool key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
        av_packet_unref(packet.get());
        if (!picture || pts == AV_NOPTS_VALUE)
            continue;
        // Matroska stamps when a picture is shown only: the first ones read
        // after a seek have no decoding time, which is then taken as that.
        if (dts == AV_NOPTS_VALUE)
            dts = pts;
        const int64_t decoded = av_rescale_q_rnd(dts, base, AV_TIME_BASE_Q, AV_ROUND_UP) - start;
        const int64_t shown = av_rescale_q_rnd(pts, base, AV_TIME_BASE_Q, AV_ROUND_DOWN) - start;
        if (decoded > atMicroseconds + kReadPastMicroseconds)
            break;
        if (key && shown <= atMicroseconds) {
            stretch.decodedAt = decoded;
            stretch.shownAt = shown;
        }
    }
    return stretch;
}

// How far before a copy's end its packets are read: a picture shown after
// it is decoded within a few pictures before it.
constexpr int64_t kCopyEndBackMicroseconds = int64_t(5) * AV_TIME_BASE;

struct PacketTimes {
    int64_t decoded = 0;
    int64_t shown = 0;
};

// Where the copy that ffmpeg stops at the first packet decoded at or after
// `end` ends, taken on to the end that copies every picture shown up to
// its last: the packets read from a little before the end, in their order.
void findCopyEnd(AVFormatContext* format, int index, int64_t start, int64_t end, KeyFrameFindings& findings)
{
    const int64_t from = std::max<int64_t>(0, end - kCopyEndBackMicroseconds);
    if (avformat_seek_file(format, -1, INT64_MIN, start + from, start + from, 0) < 0)
        return;
    const AVRational base = format->streams[index]->time_base;
    const PacketHandle packet(av_packet_alloc());
    if (!packet)
        return;
    std::vector<PacketTimes> packets;
    while (av_read_frame(format, packet.get()) >= 0) {
        const bool picture = packet->stream_index == index;
        const int64_t dts = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
        const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : dts;
        av_packet_unref(packet.get());
        if (!picture || pts == AV_NOPTS_VALUE)
            continue;
        const PacketTimes times{av_rescale_q(dts, base, AV_TIME_BASE_Q) - start,
                                av_rescale_q(pts, base, AV_TIME_BASE_Q) - start};
        packets.push_back(times);
        if (times.decoded > end + kCopyEndBackMicroseconds)
            break;
    }
    std::stable_sort(packets.begin(), packets.end(),
                     [](const PacketTimes& a, const PacketTimes& b) { return a.decoded < b.decoded; });
    // The packets copied are those decoded before the cut; the last shown
    // of them is the copy's last picture. Where a picture shown before it
    // is decoded after the cut, the cut moves past that one, and again.
    int64_t cut = end;
    std::optional<int64_t> last;
    for (;;) {
        last.reset();
        for (const PacketTimes& p : packets) {
            if (p.decoded < cut && (!last || p.shown > *last))
                last = p.shown;
        }
        if (!last)
            return;
        int64_t needed = cut;
        for (const PacketTimes& p : packets) {
            if (p.shown <= *last && p.decoded >= needed)
                needed = p.decoded + 1;
        }
        if (needed == cut)
            break;
        cut = needed;
    }
    // Between the last packet copied and the next, so that a rounding of
    // either stays on its side.
    std::optional<int64_t> lastIn;
    std::optional<int64_t> firstOut;
    for (const PacketTimes& p : packets) {
        if (p.decoded < cut)
            lastIn = std::max(lastIn.value_or(p.decoded), p.decoded);
        else if (!firstOut || p.decoded < *firstOut)
            firstOut = p.decoded;
    }
    findings.copyLastShown = last;
    findings.copyCutAt = firstOut && lastIn ? (*lastIn + *firstOut + 1) / 2 : cut;
}

} // namespace

KeyFrameFindings keyFrameBefore(const std::string& path, int64_t atMicroseconds,
                                std::optional<int64_t> copyEndMicroseconds)
{
    KeyFrameFindings findings;
    const OpenedInput input = openInput(path, &findings.error);
    const FormatHandle& format = input.format;
    if (!format)
        return findings;
    findings.opened = true;
    const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0 || (format->streams[index]->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0)
        return findings;
    findings.picture = true;
    // Only the picture's packets are read.
    for (unsigned i = 0; i < format->nb_streams; ++i)
        format->streams[i]->discard = int(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    const int64_t start = format->start_time != AV_NOPTS_VALUE ? format->start_time : 0;
    findings.startTime = start;
    if (copyEndMicroseconds)
        findCopyEnd(format.get(), index, start, *copyEndMicroseconds, findings);
    // Back from the span's start a stretch at a time, each four times the
    // last: a broadcast's key frame lies within the first, a recording with
    // one key frame at its start is read from there once.
    for (int64_t back = 15 * int64_t(AV_TIME_BASE);; back *= 4) {
        const int64_t from = std::max<int64_t>(0, atMicroseconds - back);
        const Stretch stretch = readStretch(format.get(), index, start, from, atMicroseconds);
        if (stretch.decodedAt) {
            findings.decodedAt = stretch.decodedAt;
            findings.shownAt = stretch.shownAt;
            return findings;
        }
        if (stretch.reachedStart)
            return findings;
    }
}

std::string keyFrameAnswerLine(const KeyFrameFindings& findings)
{
    std::ostringstream out;
    out << "{\"opened\":" << (findings.opened ? "true" : "false");
    if (!findings.opened) {
        out << ",\"error\":\"" << plainJsonText(findings.error) << "\"}";
        return out.str();
    }
    out << ",\"picture\":" << (findings.picture ? "true" : "false");
    if (findings.decodedAt && findings.shownAt)
        out << ",\"decodedAt\":" << *findings.decodedAt << ",\"shownAt\":" << *findings.shownAt
            << ",\"start\":" << findings.startTime;
    if (findings.copyCutAt && findings.copyLastShown)
        out << ",\"copyCutAt\":" << *findings.copyCutAt << ",\"copyLastShown\":" << *findings.copyLastShown;
    out << '}';
    return out.str();
}

} // namespace kestrova::decoder
