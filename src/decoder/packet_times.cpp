#include "decoder/packet_times.h"

#include "decoder/av_handles.h"
#include "decoder/file_decode.h"
#include "decoder/json_text.h"
#include "decoder/stream_read.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <deque>
#include <limits>
#include <sstream>
#include <utility>

namespace kestrova::decoder {

namespace {

// ffmpeg lays a packet on after the one before where its decoding time
// lies this far from where that one's ended, in a container whose clock
// may jump, or steps back this far.
constexpr int64_t kJumpMicroseconds = int64_t(10) * AV_TIME_BASE;
constexpr int64_t kStepBackMicroseconds = AV_TIME_BASE / 10;

// How many pictures a decoder holds back to put them in the order shown.
constexpr size_t kHeldBack = 4;

struct Reading {
    PacketStream found;
    AVRational base{1, 1};
    bool firstPicture = false;
    // The decoding time the next packet is expected at, and the latest
    // met (microseconds, on the file's own clock).
    std::optional<int64_t> nextDecoded;
    std::optional<int64_t> latestDecoded;
    // The pictures held back to be shown in turn (each one's time and
    // whether it is a key frame), and the decoding times of the packets
    // read, in the order read.
    std::vector<std::pair<int64_t, bool>> held;
    std::deque<std::optional<int64_t>> decoded;
    std::optional<int64_t> shown;
    // The pictures' times in the order they are shown, as the decoder
    // gives them.
    std::vector<int64_t> inTurn;
    // How often a picture's time, and the decoding time beside it, was at
    // or before the one before: where the pictures' own times fail more
    // often, the decoder gives each picture the decoding time beside it
    // (a camera that stamps every picture of a second with that second
    // plays its pictures at their decoding times).
    int faultyShown = 0;
    int faultyDecoded = 0;
    std::optional<int64_t> lastShown;
    std::optional<int64_t> lastDecoded;
    // The latest time of a picture the edit list drops.
    std::optional<int64_t> latestDropped;
    // How far the last packet that told both times was shown after it was
    // decoded: a program stream leaves some pictures' times untold, and
    // such a picture is shown as far after its decoding time.
    int64_t shownAfterDecoded = 0;

    void show(size_t keep)
    {
        while (held.size() > keep) {
            const auto earliest = std::min_element(held.begin(), held.end(),
                                                   [](const auto& a, const auto& b) { return a.first < b.first; });
            const auto [own, key] = *earliest;
            held.erase(earliest);
            // The decoding time beside the n-th picture shown is the n-th
            // packet's.
            std::optional<int64_t> beside;
            if (!decoded.empty()) {
                beside = decoded.front();
                decoded.pop_front();
            }
            if (beside) {
                faultyDecoded += lastDecoded && *beside <= *lastDecoded;
                lastDecoded = beside;
            } else {
                lastDecoded = own;
            }
            faultyShown += lastShown && own <= *lastShown;
            lastShown = own;
            const int64_t at = beside && faultyShown > faultyDecoded ? *beside : own;
            if (shown && at <= *shown)
                found.stepsBack = true;
            shown = shown ? std::max(*shown, at) : at;
            inTurn.push_back(at);
            found.times.push_back(at);
            if (key)
                found.keyTimes.push_back(at);
        }
    }

    // The times the pictures play at, each laid on after the one before
    // where its time steps back or jumps (one picture's time, `frame`,
    // after it), else as far after it as its own time.
    std::vector<int64_t> laidOn(int64_t frame) const
    {
        std::vector<int64_t> played;
        played.reserve(inTurn.size());
        for (size_t i = 0; i < inTurn.size(); ++i) {
            if (i == 0) {
                played.push_back(inTurn[0]);
                continue;
            }
            const int64_t step = inTurn[i] - inTurn[i - 1];
            const bool jumps = step <= 0 || step > kJumpMicroseconds;
            played.push_back(played.back() + (jumps ? frame : step));
        }
        return played;
    }
};

} // namespace

PacketFindings readPacketTimes(const std::string& path)
{
    PacketFindings findings;
    const OpenedInput input = openInput(path, &findings.error);
    const FormatHandle& format = input.format;
    if (!format)
        return findings;
    findings.opened = true;
    findings.identity = identityText(input.st);
    const bool mayJump = (format->iformat->flags & AVFMT_TS_DISCONT) != 0;
    const int64_t start = format->start_time != AV_NOPTS_VALUE ? format->start_time : 0;
    std::vector<Reading> streams(format->nb_streams);
    bool pictureSeen = false;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        Reading& reading = streams[i];
        reading.base = stream->time_base;
        reading.found.tick = av_q2d(stream->time_base);
        switch (stream->codecpar->codec_type) {
        case AVMEDIA_TYPE_VIDEO:
            reading.found.kind = PacketStream::Kind::Picture;
            reading.firstPicture = !pictureSeen;
            pictureSeen = true;
            break;
        case AVMEDIA_TYPE_AUDIO:
            reading.found.kind = PacketStream::Kind::Sound;
            break;
        default:
            break;
        }
    }
    const PacketHandle packet(av_packet_alloc());
    if (!packet)
        return findings;
    bool allKeys = true;
    while (av_read_frame(format.get(), packet.get()) >= 0) {
        const bool known = packet->stream_index >= 0 && size_t(packet->stream_index) < streams.size();
        if (!known) {
            av_packet_unref(packet.get());
            continue;
        }
        Reading& reading = streams[size_t(packet->stream_index)];
        if ((packet->flags & AV_PKT_FLAG_DISCARD) != 0) {
            if (reading.firstPicture && packet->pts != AV_NOPTS_VALUE) {
                const int64_t dropped = av_rescale_q(packet->pts, reading.base, AV_TIME_BASE_Q) - start;
                reading.latestDropped = std::max(reading.latestDropped.value_or(dropped), dropped);
            }
            av_packet_unref(packet.get());
            continue;
        }
        const int64_t dts = packet->dts;
        if (packet->pts != AV_NOPTS_VALUE && dts != AV_NOPTS_VALUE)
            reading.shownAfterDecoded = packet->pts - dts;
        const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts
            : dts != AV_NOPTS_VALUE                       ? dts + reading.shownAfterDecoded
                                                          : AV_NOPTS_VALUE;
        const int64_t duration = std::max<int64_t>(0, packet->duration);
        const bool key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
        av_packet_unref(packet.get());
        if (reading.found.kind == PacketStream::Kind::Other)
            continue;
        const auto micro = [&](int64_t t) { return av_rescale_q(t, reading.base, AV_TIME_BASE_Q); };
        if (mayJump && dts != AV_NOPTS_VALUE) {
            const int64_t decoded = micro(dts);
            if (reading.nextDecoded) {
                const int64_t delta = decoded - *reading.nextDecoded;
                if (delta < -kJumpMicroseconds || delta > kJumpMicroseconds
                    || decoded + kStepBackMicroseconds < reading.latestDecoded.value_or(decoded))
                    findings.jumps = true;
            }
            reading.nextDecoded = decoded + micro(duration);
            reading.latestDecoded = std::max(reading.latestDecoded.value_or(decoded), decoded);
        }
        if (pts == AV_NOPTS_VALUE)
            continue;
        const int64_t shownAt = micro(pts) - start;
        if (reading.found.kind == PacketStream::Kind::Sound) {
            const int64_t length = micro(duration);
            reading.found.from = std::min(reading.found.from.value_or(shownAt), shownAt);
            reading.found.to = std::max(reading.found.to.value_or(shownAt + length), shownAt + length);
            reading.found.held += length;
            continue;
        }
        if (!reading.firstPicture)
            continue;
        if (!key)
            allKeys = false;
        reading.held.emplace_back(shownAt, key);
        reading.decoded.push_back(dts != AV_NOPTS_VALUE ? std::optional<int64_t>(micro(dts) - start) : std::nullopt);
        reading.show(kHeldBack);
    }
    for (unsigned i = 0; i < streams.size(); ++i) {
        Reading& reading = streams[i];
        reading.show(0);
        if (reading.firstPicture) {
            std::vector<int64_t>& times = reading.found.times;
            // A clock that jumps ahead in a container whose clock may jump
            // (a broadcast's clock change) is closed as a step back is.
            bool jumpsAhead = false;
            for (size_t t = 1; mayJump && t < reading.inTurn.size(); ++t)
                jumpsAhead = jumpsAhead || reading.inTurn[t] - reading.inTurn[t - 1] > kJumpMicroseconds;
            if (reading.found.stepsBack || jumpsAhead) {
                const AVRational rate = av_guess_frame_rate(format.get(), format->streams[i], nullptr);
                const int64_t frame =
                    rate.num > 0 && rate.den > 0 ? av_rescale(AV_TIME_BASE, rate.den, rate.num) : AV_TIME_BASE / 25;
                times = reading.laidOn(frame);
                reading.found.keyTimes.clear();
                allKeys = false;
            }
            std::sort(times.begin(), times.end());
            times.erase(std::unique(times.begin(), times.end()), times.end());
            std::vector<int64_t>& keys = reading.found.keyTimes;
            std::sort(keys.begin(), keys.end());
            keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
            reading.found.allKeys = allKeys && !times.empty();
            reading.found.editCuts = reading.latestDropped && !times.empty() && *reading.latestDropped > times.front();
            if (reading.found.allKeys)
                keys.clear();
        }
        findings.streams.push_back(std::move(reading.found));
    }
    return findings;
}

namespace {

void writeTimes(std::ostringstream& out, const char* name, const std::vector<int64_t>& times)
{
    out << ",\"" << name << "\":[";
    for (size_t i = 0; i < times.size(); ++i)
        out << (i ? "," : "") << times[i];
    out << ']';
}

} // namespace

std::string packetTimesAnswerLine(const PacketFindings& findings)
{
    std::ostringstream out;
    out.precision(std::numeric_limits<double>::max_digits10);
    out << "{\"opened\":" << (findings.opened ? "true" : "false");
    if (!findings.opened) {
        out << ",\"error\":\"" << plainJsonText(findings.error) << "\"}";
        return out.str();
    }
    out << ",\"identity\":\"" << findings.identity << '"';
    out << ",\"jumps\":" << (findings.jumps ? "true" : "false") << ",\"streams\":[";
    for (size_t i = 0; i < findings.streams.size(); ++i) {
        const PacketStream& stream = findings.streams[i];
        out << (i ? "," : "") << '{';
        switch (stream.kind) {
        case PacketStream::Kind::Picture:
            out << "\"kind\":\"picture\"";
            writeTimes(out, "times", stream.times);
            writeTimes(out, "keys", stream.keyTimes);
            out << ",\"allKeys\":" << (stream.allKeys ? "true" : "false")
                << ",\"stepsBack\":" << (stream.stepsBack ? "true" : "false")
                << ",\"editCuts\":" << (stream.editCuts ? "true" : "false") << ",\"tick\":" << stream.tick;
            break;
        case PacketStream::Kind::Sound:
            out << "\"kind\":\"sound\"";
            if (stream.from && stream.to)
                out << ",\"from\":" << *stream.from << ",\"to\":" << *stream.to;
            out << ",\"held\":" << stream.held;
            break;
        case PacketStream::Kind::Other:
            out << "\"kind\":\"other\"";
            break;
        }
        out << '}';
    }
    out << "]}";
    return out.str();
}

std::string packetTimesAnswerLine(uint64_t serial, const PacketFindings& findings)
{
    return "{\"serial\":" + std::to_string(serial) + ',' + packetTimesAnswerLine(findings).substr(1);
}

} // namespace kestrova::decoder
