#include "decoder/picture_spans.h"

#include "decoder/stream_read.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <unordered_set>

namespace kestrova::decoder {

namespace {

// A span holds at least this many packets: a shorter one's own opening of
// the file weighs more than it saves.
constexpr size_t LeastPacketsPerSpan = 150;
constexpr int MostSpans = 16;

// One span: its own frames those of the packets from `begin` to `end`,
// decoded from `from` (its own start, or the key frame before it);
// `before` is that key frame.
struct Span {
    size_t from = 0;
    size_t begin = 0;
    size_t end = 0;
    size_t before = 0;
};

struct SpanResult {
    bool kept = false;  // the read gave the first read's packets, every frame placed
    bool whole = false; // every packet of its own gave a frame, none with errors
    StreamRead read;
    // Its own frames, for the picture's ends (where `watchEnds`).
    PictureEndsWatch ends;
};

// The last key frame among the packets (their count where none is).
size_t lastKeyFrame(const std::vector<PacketMark>& marks)
{
    for (size_t i = marks.size(); i > 0; --i) {
        if (marks[i - 1].key)
            return i - 1;
    }
    return marks.size();
}

// Reads span `span` of stream `index` (with `whole`, all of it in one
// read, every frame its own); with `watchEnds`, its frames are watched for
// the picture's ends, those that may be them decoded with the loop filter:
// until the first picture is decided, and from the last key frame on.
void readSpan(const InputFile& file, int index, int64_t offset, const std::vector<PacketMark>& marks, const Span& span,
              bool whole, bool watchEnds, SpanResult& result)
{
    FormatHandle format;
    if (openFile(file, &format) < 0 || unsigned(index) >= format->nb_streams)
        return;
    StreamRead& read = result.read;
    read.stream = format->streams[index];
    read.offset = offset;
    openDecoder(read, true, watchEnds);
    if (watchEnds)
        read.ends = &result.ends;
    if (!read.decoder)
        return;
    // The times of the span's own packets, and of those before it.
    std::unordered_set<int64_t> own;
    std::unordered_set<int64_t> before;
    bool misplaced = false;
    if (!whole) {
        for (size_t i = span.from; i < span.end; ++i)
            (i < span.begin ? before : own).insert(marks[i].pts);
        read.keep = [&](const AVFrame& frame) {
            if (frame.pts != AV_NOPTS_VALUE && own.erase(frame.pts) > 0)
                return true;
            if (frame.pts == AV_NOPTS_VALUE || before.erase(frame.pts) == 0)
                misplaced = true;
            return false;
        };
    }
    PacketHandle packet(av_packet_alloc());
    FrameHandle frame(av_frame_alloc());
    if (!packet || !frame)
        return;
    const size_t lastKey = lastKeyFrame(marks);
    size_t at = 0;
    bool same = true;
    while (at < span.end) {
        const int got = av_read_frame(format.get(), packet.get());
        if (got == AVERROR(EAGAIN)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        if (got < 0)
            break;
        if (packet->stream_index != index) {
            av_packet_unref(packet.get());
            continue;
        }
        const size_t number = at++;
        if (number >= span.from) {
            const PacketMark& mark = marks[number];
            if (packet->dts != mark.dts || packet->size != mark.size
                || ((packet->flags & AV_PKT_FLAG_KEY) != 0) != mark.key
                || (packet->pts != AV_NOPTS_VALUE) != mark.stamped || (mark.stamped && packet->pts != mark.pts)) {
                same = false;
                av_packet_unref(packet.get());
                break;
            }
            read.countRefusals = number >= span.begin;
            if (watchEnds)
                read.decoder->skip_loop_filter =
                    number >= lastKey || !result.ends.firstDecided() ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
            decodePacket(read, packet.get(), frame.get());
        }
        av_packet_unref(packet.get());
    }
    if (!same || at < span.end)
        return;
    read.countRefusals = true;
    decodePacket(read, nullptr, frame.get());
    result.kept = !misplaced;
    result.whole = own.empty() && read.findings.corrupt == 0 && read.findings.refused == 0;
}

// Reads span `span`: from its own key frame first, and again from the key
// frame before it where that read leaves a frame out or finds errors (a
// frame that looks back past the span's start: an open group of pictures,
// or damage there).
void readSpanFully(const InputFile& file, int index, int64_t offset, const std::vector<PacketMark>& marks,
                   const Span& span, bool watchEnds, SpanResult& result)
{
    readSpan(file, index, offset, marks, span, false, watchEnds, result);
    if (!result.kept || result.whole || span.from == span.before)
        return;
    result = SpanResult{};
    Span earlier = span;
    earlier.from = span.before;
    readSpan(file, index, offset, marks, earlier, false, watchEnds, result);
}

// The spans for `threads` threads: each from a key frame, about as many
// packets each; none where the picture is not to be read in spans.
std::vector<Span> planSpans(const std::vector<PacketMark>& marks, int threads)
{
    const size_t count = marks.size();
    const int wanted = int(std::min<size_t>(size_t(std::min(threads, MostSpans)), count / LeastPacketsPerSpan));
    if (wanted < 2)
        return {};
    // Each frame is told by its packet's time: every packet has one of its own.
    std::vector<int64_t> times;
    times.reserve(count);
    for (const PacketMark& mark : marks) {
        if (!mark.stamped)
            return {};
        times.push_back(mark.pts);
    }
    std::sort(times.begin(), times.end());
    if (std::adjacent_find(times.begin(), times.end()) != times.end())
        return {};
    std::vector<size_t> keys;
    for (size_t i = 0; i < count; ++i) {
        if (marks[i].key)
            keys.push_back(i);
    }
    std::vector<Span> spans;
    size_t begin = 0;
    size_t before = 0;
    for (int part = 1; part < wanted; ++part) {
        const size_t target = count * size_t(part) / size_t(wanted);
        const auto key = std::lower_bound(keys.begin(), keys.end(), std::max(target, begin + 1));
        // A span starts at a key frame that has a key frame before it.
        if (key == keys.end() || key == keys.begin())
            continue;
        spans.push_back({begin, begin, *key, before});
        before = *std::prev(key);
        begin = *key;
    }
    if (spans.empty())
        return {};
    spans.push_back({begin, begin, count, before});
    return spans;
}

void takeFindings(StreamFindings& found, const StreamFindings& decoded)
{
    found.frames = decoded.frames;
    found.corrupt = decoded.corrupt;
    found.refused = decoded.refused;
    found.first = decoded.first;
    found.end = decoded.end;
}

} // namespace

void decodePicture(const InputFile& file, int index, int64_t offset, const std::vector<PacketMark>& marks, int threads,
                   StreamFindings& found, PictureEnds* ends)
{
    const auto endsOf = [ends](const PictureEndsWatch& first, const PictureEndsWatch& last) {
        if (!ends)
            return;
        ends->first = first.first();
        ends->picture = ends->first.has_value();
        ends->last = ends->picture ? last.last() : std::nullopt;
    };
    const auto sizeOf = [&found](const StreamRead& read) {
        if (!read.sizeTaken)
            return;
        found.width = read.findings.width;
        found.height = read.findings.height;
        found.pixelFormat = read.findings.pixelFormat;
    };
    const std::vector<Span> spans = planSpans(marks, threads);
    if (!spans.empty()) {
        std::vector<SpanResult> results(spans.size());
        std::vector<std::thread> others;
        // The first span holds the first picture, the last the last.
        const bool watchEnds = ends != nullptr;
        for (size_t i = 1; i < spans.size(); ++i)
            others.emplace_back([&, i] {
                readSpanFully(file, index, offset, marks, spans[i], watchEnds && i + 1 == spans.size(), results[i]);
            });
        readSpanFully(file, index, offset, marks, spans.front(), watchEnds, results.front());
        for (std::thread& other : others)
            other.join();
        if (std::all_of(results.begin(), results.end(), [](const SpanResult& r) { return r.kept; })) {
            StreamFindings all;
            for (const SpanResult& result : results) {
                const StreamFindings& part = result.read.findings;
                all.frames += part.frames;
                all.corrupt += part.corrupt;
                all.refused += part.refused;
                if (part.first && (!all.first || *part.first < *all.first))
                    all.first = part.first;
                if (part.end && (!all.end || *part.end > *all.end))
                    all.end = part.end;
            }
            takeFindings(found, all);
            found.spans = int(spans.size());
            endsOf(results.front().ends, results.back().ends);
            // The size of the first frame shown, as one read takes it.
            const auto first =
                std::find_if(results.begin(), results.end(), [](const SpanResult& r) { return r.read.sizeTaken; });
            if (first != results.end())
                sizeOf(first->read);
            return;
        }
    }
    SpanResult whole;
    readSpan(file, index, offset, marks, Span{0, 0, marks.size()}, true, ends != nullptr, whole);
    takeFindings(found, whole.read.findings);
    sizeOf(whole.read);
    endsOf(whole.ends, whole.ends);
}

} // namespace kestrova::decoder
