/*
 * Reads one regular file packet by packet and gathers what each stream held into findings, which
 * answerLine writes as one line of JSON. decodeFile opens and checks the file, then hands its
 * descriptor to decodeOpenFile, which holds the read loop. There a packet is decoded at once,
 * noted for its times, or, for a lone picture stream on several threads, only marked and left for
 * a decode after the read. Decoders are flushed once the loop has ended, so a stream's findings
 * are complete, and moved out, only then.
 */
#include "decoder/file_decode.h"

#include "decoder/animated_webp.h"
#include "decoder/av_handles.h"
#include "decoder/picture_spans.h"
#include "decoder/stream_read.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrova::decoder {

namespace {

// Words the refusal in openRegularFile. The mode comes from the opened descriptor, so a symbolic
// link has already been followed.
std::string kindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "no regular file";
}

// Where the last key frame the stream's index names lies in the file
// (bytes from its start); nullopt where the index names none, no place,
// or one past the file's end (a file cut short after its index).
std::optional<int64_t> lastIndexedKeyFrame(AVFormatContext& format, AVStream* stream)
{
    // No byte reader, or a reader that cannot tell its size, gives a negative size, which the
    // check below turns into nullopt.
    const int64_t size = format.pb ? avio_size(format.pb) : -1;
    for (int i = avformat_index_get_entries_count(stream); i > 0; --i) {
        const AVIndexEntry* entry = avformat_index_get_entry(stream, i - 1);
        if (!entry || (entry->flags & AVINDEX_KEYFRAME) == 0)
            continue;
        // The last key entry decides alone; an earlier one is not tried in its place, as it would
        // not mark the last key frame. An entry at 900 of 200 bytes in a file of 1000 ends at
        // 1100, so the answer is nullopt.
        if (entry->pos < 0 || size < 0 || entry->pos + std::max(0, entry->size) > size)
            return std::nullopt;
        return entry->pos;
    }
    return std::nullopt;
}

FileFindings decodeOpenFile(const InputFile& input, bool picture, int threads, bool ends)
{
    // Asked before openFile, so that an animated file takes this way whole and none of the steps
    // below apply to it.
    if (std::optional<FileFindings> animated = decodeAnimatedWebp(input, picture)) {
        // The libraries' reads of its pictures decode none.
        if (ends)
            animated->ends = PictureEnds{};
        return std::move(*animated);
    }
    FileFindings file;
    FormatHandle format;
    if (const int opened = openFile(input, &format); opened < 0) {
        file.error = errorText(opened);
        return file;
    }
    file.opened = true;
    // The picture whose ends are watched: the one fingerprintFile reads, no
    // cover. Its loop filter is on, so that its pictures are those.
    int endsOf = -1;
    if (ends && picture) {
        // Set even where no stream turns out to be watched, so that the answer still has its
        // "ends". A negative endsOf matches no stream index below.
        file.ends = PictureEnds{};
        endsOf = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (endsOf >= 0 && (format->streams[endsOf]->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0)
            endsOf = -1;
    }
    // Declared before `streams`, whose reads point to it, so that it outlives them.
    PictureEndsWatch endsWatch;

    // Sized once for the streams known now. A container may add streams while it is read; their
    // packets have no entry here and are passed over in the loop.
    std::vector<StreamRead> streams(format->nb_streams);
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        StreamRead& read = streams[i];
        read.stream = format->streams[i];
        const AVCodecParameters& parameters = *read.stream->codecpar;
        StreamFindings& found = read.findings;
        found.type = typeName(parameters.codec_type);
        found.attached = (read.stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
        found.codec = avcodec_get_name(parameters.codec_id);
        found.channels = parameters.ch_layout.nb_channels;
        found.layout = layoutName(parameters.ch_layout);
        found.sampleRate = parameters.sample_rate;
        found.width = parameters.width;
        found.height = parameters.height;
        // The format field holds a pixel format for video only; for sound the same number is a
        // sample format. An unknown format has no name and leaves the text empty.
        if (parameters.codec_type == AVMEDIA_TYPE_VIDEO) {
            if (const char* name = av_get_pix_fmt_name(AVPixelFormat(parameters.format)))
                found.pixelFormat = name;
        }
        // The file's start time is in microseconds, the offset in the stream's own time base:
        // 1,400,000 with a base of 1/90000 becomes 126,000.
        if (format->start_time != AV_NOPTS_VALUE)
            read.offset = av_rescale_q(format->start_time, AV_TIME_BASE_Q, read.stream->time_base);
        openDecoder(read, picture, int(i) == endsOf);
        if (int(i) == endsOf)
            read.ends = &endsWatch;
    }
    // On more than one thread, a file's one picture (no cover) is decoded
    // after the read, in spans (decoder/picture_spans.h); the read notes its
    // packets.
    int spanned = -1;
    // A short one is decoded as it is read: a second opening would cost
    // more than its spans save.
    const bool shortFile = format->duration != AV_NOPTS_VALUE && format->duration < 10 * int64_t(AV_TIME_BASE);
    // A file of unknown duration does not count as short.
    if (threads > 1 && !shortFile) {
        for (unsigned i = 0; i < streams.size(); ++i) {
            const StreamRead& read = streams[i];
            // Stays on an index only while one stream qualifies: with pictures at 0 and 2 it goes
            // from -1 to 0 to -2, and a third leaves it at -2. No stream has that index, so all of
            // them are then decoded as they are read.
            if (read.decoder && read.stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !read.findings.attached)
                spanned = spanned == -1 ? int(i) : -2;
        }
    }
    std::vector<PacketMark> marks;
    // The watched picture read here is decoded with its loop filter only
    // where its ends may lie, as its spans are: until its first picture is
    // decided, and from its last key frame on. That key frame is the last
    // one its index names (its place in the file: the filter comes on with
    // the first packet there or after it); without an index, the filter
    // stays on throughout.
    const std::optional<int64_t> lastKeyAt =
        endsOf >= 0 && endsOf != spanned ? lastIndexedKeyFrame(*format, format->streams[endsOf]) : std::nullopt;
    bool pastLastKey = false;

    PacketHandle packet(av_packet_alloc());
    FrameHandle frame(av_frame_alloc());
    if (!packet || !frame) {
        file.readErrors = 1;
        return file;
    }
    for (;;) {
        const int got = av_read_frame(format.get(), packet.get());
        // No data yet is neither an error nor the end; the pause keeps the loop from spinning.
        if (got == AVERROR(EAGAIN)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        if (got < 0) {
            // As ffmpeg: the first error ends the read.
            if (got != AVERROR_EOF)
                ++file.readErrors;
            // An error with the byte reader already at the end counts as reaching it too, so a
            // file can have both a read error and reachedEnd.
            file.reachedEnd = got == AVERROR_EOF || (format->pb && avio_feof(format->pb));
            break;
        }
        if (packet->stream_index >= 0 && unsigned(packet->stream_index) < streams.size()) {
            StreamRead& read = streams[size_t(packet->stream_index)];
            ++read.findings.packets;
            if (packet->stream_index == spanned) {
                // Marked in the order read, without decoding; the last value tells whether the
                // packet had a showing time of its own.
                marks.push_back({packet->pts, packet->dts, packet->size, (packet->flags & AV_PKT_FLAG_KEY) != 0,
                                 packet->pts != AV_NOPTS_VALUE});
            } else if (read.decoder && read.stream->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE) {
                if (packet->stream_index == endsOf && lastKeyAt) {
                    // Once true it stays true. With the key frame at 5000, a packet at 4800 leaves
                    // it false, one at 5000 sets it, and a later one at 4900 does not undo it. A
                    // packet of unknown place cannot be compared, so it turns the filter on.
                    pastLastKey = pastLastKey || packet->pos < 0 || packet->pos >= *lastKeyAt;
                    // Set before the packet goes to the decoder. The filter has to come on at a
                    // key frame: pictures predicted from unfiltered ones would come out different.
                    read.decoder->skip_loop_filter =
                        pastLastKey || !endsWatch.firstDecided() ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
                }
                decodePacket(read, packet.get(), frame.get());
            } else {
                // Subtitles with a decoder take both steps; a stream without one has only its
                // packets to tell its times.
                read.notePacket(*packet);
                if (read.decoder)
                    decodePacket(read, packet.get(), frame.get());
            }
        }
        // av_read_frame does not free what the packet held before, so it is released on each pass.
        av_packet_unref(packet.get());
    }
    // In index order, so that the findings stand in the order of the file's streams.
    for (unsigned i = 0; i < streams.size(); ++i) {
        StreamRead& read = streams[i];
        if (int(i) == spanned) {
            // endsOf names a stream only where file.ends was set above, so the dereference holds.
            decodePicture(input, int(i), read.offset, marks, threads, read.findings,
                          int(i) == endsOf ? &*file.ends : nullptr);
        } else if (read.decoder) {
            // A null packet drains the decoder: pictures held back for their order come out now.
            // The watch's last picture is therefore asked for only after this.
            decodePacket(read, nullptr, frame.get());
            if (int(i) == endsOf) {
                file.ends->first = endsWatch.first();
                file.ends->picture = file.ends->first.has_value();
                if (file.ends->picture)
                    file.ends->last = endsWatch.last();
            }
        }
        file.streams.push_back(std::move(read.findings));
    }
    return file;
}

void appendString(std::string& out, const std::string& text)
{
    out += '"';
    for (const char c : text) {
        // Where char is signed, a byte such as 0xc3 would be negative and print as eight hex
        // digits.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte >= 0x7f) {
            std::array<char, 8> escaped{};
            std::snprintf(escaped.data(), escaped.size(), "\\u%04x", unsigned(byte));
            out += escaped.data();
        } else {
            out += c;
        }
    }
    out += '"';
}

void appendNumber(std::string& out, const std::optional<double>& value)
{
    if (!value) {
        out += "null";
        return;
    }
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.6f", *value);
    out += text.data();
}

// "key":value pieces of one object.
class ObjectText {
public:
    // The braces come from the constructor and destructor, so the object's text is whole only once
    // its scope has closed. A copy would write a second closing brace.
    explicit ObjectText(std::string& out) : m_out(out) { m_out += '{'; }
    ~ObjectText() { m_out += '}'; }
    ObjectText(const ObjectText&) = delete;
    ObjectText& operator=(const ObjectText&) = delete;

    // Writes the comma and the name, then hands back the text; the caller must append exactly one
    // JSON value to it before the next key.
    std::string& key(const char* name)
    {
        if (!m_first)
            m_out += ',';
        m_first = false;
        m_out += '"';
        m_out += name;
        m_out += "\":";
        return m_out;
    }
    void add(const char* name, const std::string& text) { appendString(key(name), text); }
    // A plain int fits this overload and the int64_t one equally well, hence the casts in
    // answerLine; a string literal would pick this one, not the std::string one.
    void add(const char* name, bool value) { key(name) += value ? "true" : "false"; }
    void add(const char* name, int64_t value) { key(name) += std::to_string(value); }
    void add(const char* name, const std::optional<double>& value) { appendNumber(key(name), value); }

private:
    std::string& m_out;
    bool m_first = true;
};

} // namespace

std::string identityText(const struct ::stat& st)
{
    std::array<char, 112> text{};
    // The nanoseconds are padded to nine digits: 5 of them give ".000000005", where ".5" would
    // read as half a second. The longest text is 93 characters, within the array.
    std::snprintf(text.data(), text.size(), "%llu:%llu:%lld:%lld.%09ld", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino), static_cast<long long>(st.st_size),
                  static_cast<long long>(st.st_mtim.tv_sec), static_cast<long>(st.st_mtim.tv_nsec));
    return text.data();
}

DescriptorCloser::~DescriptorCloser()
{
    // A holder that was moved from has -1, so a descriptor is closed once.
    if (fd >= 0)
        ::close(fd);
}

DescriptorCloser openRegularFile(const std::string& path, std::string* error, struct ::stat* st)
{
    // Without waiting: a named pipe's open would wait for a writer.
    DescriptorCloser opened{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (opened.fd < 0) {
        *error = std::strerror(errno);
        return opened;
    }
    if (::fstat(opened.fd, st) != 0) {
        *error = std::strerror(errno);
        return DescriptorCloser{-1};
    }
    // Checked on the open descriptor rather than the path, so the file checked is the one read. On
    // refusal the caller gets -1, and `opened` closes the real descriptor on the way out.
    if (!S_ISREG(st->st_mode)) {
        *error = "it is " + kindOf(st->st_mode) + ", not a regular file";
        return DescriptorCloser{-1};
    }
    ::fcntl(opened.fd, F_SETFL, ::fcntl(opened.fd, F_GETFL) & ~O_NONBLOCK);
    return opened;
}

FileFindings decodeFile(const std::string& path, bool picture, int threads, bool ends)
{
    // The file is read through this one descriptor.
    FileFindings file;
    struct ::stat st {};
    const DescriptorCloser opened = openRegularFile(path, &file.error, &st);
    if (opened.fd < 0)
        return file;
    // InputFile only borrows the descriptor; `opened` keeps it open until this function returns.
    FileFindings decoded = decodeOpenFile(InputFile{opened.fd, path}, picture, threads, ends);
    // Taken from the status at opening, before the read, and set even where the libraries could
    // not open the file.
    decoded.identity = identityText(st);
    return decoded;
}

std::string answerLine(uint64_t serial, const FileFindings& findings)
{
    std::string out;
    {
        // The inner scope makes `file` write its closing brace before the text is returned.
        ObjectText file(out);
        file.add("serial", int64_t(serial));
        file.add("opened", findings.opened);
        file.add("error", findings.error);
        file.add("identity", findings.identity);
        file.add("readErrors", findings.readErrors);
        file.add("reachedEnd", findings.reachedEnd);
        file.key("streams") += '[';
        bool first = true;
        for (const StreamFindings& s : findings.streams) {
            if (!first)
                out += ',';
            first = false;
            // Closes its brace at the end of each pass, ahead of the next comma or the bracket.
            ObjectText stream(out);
            stream.add("type", s.type);
            stream.add("attached", s.attached);
            stream.add("codec", s.codec);
            stream.add("channels", int64_t(s.channels));
            stream.add("sampleRate", int64_t(s.sampleRate));
            stream.add("layout", s.layout);
            stream.add("width", int64_t(s.width));
            stream.add("height", int64_t(s.height));
            stream.add("pixelFormat", s.pixelFormat);
            stream.add("packets", s.packets);
            stream.add("decoded", s.decoded);
            stream.add("decoderError", s.decoderError);
            stream.add("frames", s.frames);
            stream.add("samples", s.samples);
            stream.add("first", s.first);
            stream.add("end", s.end);
            stream.add("refused", s.refused);
            stream.add("corrupt", s.corrupt);
            stream.add("refusedFirst", s.refusedFirst);
        }
        out += ']';
        // Appended unquoted, as a JSON value of its own; the key is left out where no ends were
        // asked for.
        if (findings.ends)
            file.key("ends") += picturesEndsText(*findings.ends);
    }
    return out;
}

} // namespace kestrova::decoder
