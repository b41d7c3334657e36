/*
 * Opens media files for libavformat through a descriptor the caller holds, and runs a stream's
 * packets through its decoder into the stream's findings. A StreamRead carries the state:
 * openDecoder gives it a decoder, decodePacket then takes the packets in reading order and at last
 * a null one, which brings out the frames still held back. Reading goes through callbacks with a
 * position for each opening, so several openings can share one descriptor. The descriptor is not
 * closed here with the format, and has to outlive it.
 */
#include "decoder/stream_read.h"

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
}

#include <array>
#include <cerrno>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace kestrova::decoder {

std::string errorText(int error)
{
    // av_strerror writes a generic text for a code it does not know, so the result is usable for
    // any error.
    std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
    av_strerror(error, text.data(), text.size());
    return text.data();
}

std::string typeName(AVMediaType type)
{
    switch (type) {
    case AVMEDIA_TYPE_VIDEO:
        return "video";
    case AVMEDIA_TYPE_AUDIO:
        return "audio";
    case AVMEDIA_TYPE_SUBTITLE:
        return "subtitle";
    case AVMEDIA_TYPE_DATA:
        return "data";
    case AVMEDIA_TYPE_ATTACHMENT:
        return "attachment";
    default:
        return "unknown";
    }
}

std::string layoutName(const AVChannelLayout& layout)
{
    if (layout.nb_channels <= 0)
        return {};
    // A description longer than the array is cut short, not refused.
    std::array<char, 128> text{};
    if (av_channel_layout_describe(&layout, text.data(), text.size()) < 0)
        return {};
    return text.data();
}

namespace {

// Where one opening of a file reads it next; each opening has its own.
struct ReadPosition {
    int fd = -1;
    int64_t at = 0;
};

int readBytes(void* opaque, uint8_t* buffer, int size)
{
    auto* position = static_cast<ReadPosition*>(opaque);
    for (;;) {
        // pread leaves the descriptor's own offset alone; with read, openings on other threads
        // would move each other's place.
        const ssize_t got = ::pread(position->fd, buffer, size_t(size), off_t(position->at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return AVERROR(errno);
        // libavformat wants the end told as an error code, not as a count of 0.
        if (got == 0)
            return AVERROR_EOF;
        position->at += got;
        return int(got);
    }
}

int64_t seekBytes(void* opaque, int64_t offset, int whence)
{
    auto* position = static_cast<ReadPosition*>(opaque);
    struct ::stat st {};
    // A question for the file's size, not a move: the position stays as it is.
    if ((whence & AVSEEK_SIZE) != 0)
        return ::fstat(position->fd, &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
    // The force flag may be set beside the origin, and would make the comparisons below fail.
    whence &= ~AVSEEK_FORCE;
    int64_t to = offset;
    if (whence == SEEK_CUR) {
        to = position->at + offset;
    } else if (whence == SEEK_END) {
        if (::fstat(position->fd, &st) != 0)
            return AVERROR(errno);
        to = int64_t(st.st_size) + offset;
    } else if (whence != SEEK_SET) {
        return AVERROR(EINVAL);
    }
    if (to < 0)
        return AVERROR(EINVAL);
    // A place past the end is accepted; the next read there reports the end of the file.
    position->at = to;
    return to;
}

void freeReading(AVIOContext* io)
{
    if (!io)
        return;
    // The buffer is freed through the context, since libavformat may have replaced the one it was
    // given, and avio_context_free does not free it.
    delete static_cast<ReadPosition*>(io->opaque);
    av_freep(&io->buffer);
    avio_context_free(&io);
}

constexpr int kReadBuffer = 64 * 1024;

} // namespace

void FormatCloser::operator()(AVFormatContext* context) const
{
    // Taken before the close, which frees the context holding it. With custom I/O,
    // avformat_close_input leaves `pb` to its owner.
    AVIOContext* io = context && (context->flags & AVFMT_FLAG_CUSTOM_IO) != 0 ? context->pb : nullptr;
    // The format is closed first, as its reader may still use the I/O while closing.
    avformat_close_input(&context);
    freeReading(io);
}

int openFile(const InputFile& file, FormatHandle* format)
{
    auto* buffer = static_cast<unsigned char*>(av_malloc(kReadBuffer));
    if (!buffer)
        return AVERROR(ENOMEM);
    auto* position = new ReadPosition{file.fd, 0};
    AVIOContext* io = avio_alloc_context(buffer, kReadBuffer, 0, position, readBytes, nullptr, seekBytes);
    // Until this succeeds nothing owns the buffer and the position, so both are freed by hand;
    // afterwards freeReading frees all three.
    if (!io) {
        delete position;
        av_free(buffer);
        return AVERROR(ENOMEM);
    }
    AVFormatContext* opening = avformat_alloc_context();
    if (!opening) {
        freeReading(io);
        return AVERROR(ENOMEM);
    }
    opening->pb = io;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "scan_all_pmts", "1", 0);
    // The image reader takes a name with "%d", "*" or "?" for a pattern of
    // other files' names: the file is the one its name names. Other
    // readers leave the option unused.
    av_dict_set(&options, "pattern_type", "none", 0);
    // The prefix keeps a name with a colon from being read as a protocol: "http:x" becomes
    // "file:http:x", a file.
    const std::string url = "file:" + file.name;
    // A failed open frees the format's context, not the reading.
    const int opened = avformat_open_input(&opening, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
        freeReading(io);
        return opened;
    }
    // From here the handle owns the context and the reading, and a reset frees both.
    format->reset(opening);
    if (const int found = avformat_find_stream_info(opening, nullptr); found < 0 && opening->nb_streams == 0) {
        format->reset();
        return found;
    }
    return 0;
}

OpenedInput openInput(const std::string& path, std::string* error)
{
    struct ::stat st {};
    DescriptorCloser file = openRegularFile(path, error, &st);
    OpenedInput input{std::move(file), st, {}};
    // `error` already holds the reason from openRegularFile.
    if (input.file.fd < 0)
        return input;
    if (const int opened = openFile(InputFile{input.file.fd, path}, &input.format); opened < 0)
        *error = errorText(opened);
    return input;
}

namespace {

// Takes every frame the decoder has ready.
void receiveFrames(StreamRead& read, AVFrame* frame)
{
    for (;;) {
        const int got = avcodec_receive_frame(read.decoder.get(), frame);
        // The decoder wants another packet, or has given its last frame after the null one.
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            return;
        if (got < 0) {
            read.noteRefusal();
            return;
        }
        if (!read.keep || read.keep(*frame)) {
            read.noteFrame(*frame);
            // The time is asked of the clock for each kept frame, whether or not the ends are
            // watched.
            if (const std::optional<int64_t> at = read.clock.timeOf(*frame, *read.stream); read.ends && at)
                read.ends->take(read.seconds(*at), *frame);
        }
        av_frame_unref(frame);
    }
}

} // namespace

// Subtitles go through the older call, which gives at most one event for a packet and has nothing
// to bring out here at the end. Sound and pictures go through send and receive, where one packet
// may give no frame or several.
void decodePacket(StreamRead& read, AVPacket* packet, AVFrame* frame)
{
    if (read.stream->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE) {
        if (!packet)
            return;
        AVSubtitle subtitle{};
        int got = 0;
        if (avcodec_decode_subtitle2(read.decoder.get(), &subtitle, &got, packet) < 0) {
            read.noteRefusal();
            return;
        }
        if (got != 0) {
            ++read.findings.frames;
            avsubtitle_free(&subtitle);
        }
        return;
    }
    int sent = avcodec_send_packet(read.decoder.get(), packet);
    // The decoder takes no more until its frames are fetched. It did not take this packet, so the
    // same one is sent again, or its frames would be lost.
    if (sent == AVERROR(EAGAIN)) {
        receiveFrames(read, frame);
        sent = avcodec_send_packet(read.decoder.get(), packet);
    }
    // The end-of-file code only says that the decoder was flushed before, and is no refusal.
    if (sent < 0 && sent != AVERROR_EOF) {
        read.noteRefusal();
        return;
    }
    receiveFrames(read, frame);
}

void openDecoder(StreamRead& read, bool picture, bool loopFilter)
{
    const AVCodecParameters& parameters = *read.stream->codecpar;
    const bool wanted = parameters.codec_type == AVMEDIA_TYPE_AUDIO || parameters.codec_type == AVMEDIA_TYPE_SUBTITLE
        || (parameters.codec_type == AVMEDIA_TYPE_VIDEO && picture);
    if (!wanted)
        return;
    const AVCodec* codec = avcodec_find_decoder(parameters.codec_id);
    const bool subtitle = parameters.codec_type == AVMEDIA_TYPE_SUBTITLE;
    if (!codec) {
        // A subtitle without a decoder is counted by its packets.
        if (!subtitle)
            read.findings.decoderError = "no decoder for " + read.findings.codec;
        return;
    }
    CodecHandle context(avcodec_alloc_context3(codec));
    if (!context || avcodec_parameters_to_context(context.get(), &parameters) < 0) {
        if (!subtitle)
            read.findings.decoderError = "the decoder could not be set up";
        return;
    }
    // Packet times are in the stream's time base, which the codec parameters do not carry.
    context->pkt_timebase = read.stream->time_base;
    context->thread_count = 1;
    // Leaving the filter out saves time, but the pictures differ from those of a full decode.
    if (parameters.codec_type == AVMEDIA_TYPE_VIDEO && !loopFilter)
        context->skip_loop_filter = AVDISCARD_ALL;
    if (const int opened = avcodec_open2(context.get(), codec, nullptr); opened < 0) {
        if (!subtitle)
            read.findings.decoderError = errorText(opened);
        return;
    }
    // Set only once the decoder is open, so a decoder in `read` is one that can take packets.
    read.decoder = std::move(context);
    read.findings.decoded = true;
}

} // namespace kestrova::decoder
