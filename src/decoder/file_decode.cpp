#include "decoder/file_decode.h"

#include "decoder/animated_webp.h"
#include "decoder/av_handles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
}

#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

namespace kestrova::decoder {

namespace {

std::string errorText(int error)
{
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
    std::array<char, 128> text{};
    if (av_channel_layout_describe(&layout, text.data(), text.size()) < 0)
        return {};
    return text.data();
}

struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};

// One stream of the file as it is read.
struct StreamRead {
    AVStream* stream = nullptr;
    CodecHandle decoder;
    StreamFindings findings;
    // Where the file's time line starts, in the stream's time base.
    int64_t offset = 0;
    bool sizeTaken = false;

    double seconds(int64_t timestamp) const { return double(timestamp - offset) * av_q2d(stream->time_base); }
    void noteSpan(double from, double to)
    {
        if (!findings.first || from < *findings.first)
            findings.first = from;
        if (!findings.end || to > *findings.end)
            findings.end = to;
    }
    // A packet's span, for a stream whose frames are not decoded. MPEG's
    // program streams stamp only some of their pictures' packets: one
    // without stamps is taken to follow the last one in decoding order,
    // shown as late after it as a stamped packet was shown after its
    // decoding.
    void notePacket(const AVPacket& packet)
    {
        const int64_t duration = std::max<int64_t>(0, packet.duration);
        int64_t dts = packet.dts;
        if (dts == AV_NOPTS_VALUE)
            dts = nextDts;
        if (dts != AV_NOPTS_VALUE)
            nextDts = dts + duration;
        if (packet.pts != AV_NOPTS_VALUE && packet.dts != AV_NOPTS_VALUE)
            reorder = std::max(reorder, packet.pts - packet.dts);
        const int64_t at = packet.pts != AV_NOPTS_VALUE ? packet.pts
            : dts != AV_NOPTS_VALUE                     ? dts + reorder
                                                        : AV_NOPTS_VALUE;
        if (at == AV_NOPTS_VALUE)
            return;
        noteSpan(seconds(at), seconds(at + duration));
    }
    int64_t nextDts = AV_NOPTS_VALUE;
    int64_t reorder = 0;
    // Where the next decoded frame is shown, in seconds, for a frame whose
    // packet had no stamps: frames come in the order they are shown.
    std::optional<double> nextFrom;
    void noteFrame(const AVFrame& frame)
    {
        ++findings.frames;
        if (frame.decode_error_flags != 0 || (frame.flags & AV_FRAME_FLAG_CORRUPT) != 0)
            ++findings.corrupt;
        const bool sound = stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
        if (sound) {
            findings.samples += frame.nb_samples;
            // What the decoder gives is what the stream decodes to.
            if (!sizeTaken && frame.ch_layout.nb_channels > 0) {
                findings.channels = frame.ch_layout.nb_channels;
                findings.layout = layoutName(frame.ch_layout);
                findings.sampleRate = frame.sample_rate;
                sizeTaken = true;
            }
        } else if (!sizeTaken && frame.width > 0) {
            findings.width = frame.width;
            findings.height = frame.height;
            if (const char* name = av_get_pix_fmt_name(AVPixelFormat(frame.format)))
                findings.pixelFormat = name;
            sizeTaken = true;
        }
        const int64_t at = frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
        if (at == AV_NOPTS_VALUE && !nextFrom)
            return;
        const double from = at != AV_NOPTS_VALUE ? seconds(at) : *nextFrom;
        double length = double(std::max<int64_t>(0, frame.pkt_duration)) * av_q2d(stream->time_base);
        if (sound && frame.sample_rate > 0)
            length = double(frame.nb_samples) / double(frame.sample_rate);
        nextFrom = from + length;
        noteSpan(from, from + length);
    }
};

// Takes every frame the decoder has ready.
void receiveFrames(StreamRead& read, AVFrame* frame)
{
    for (;;) {
        const int got = avcodec_receive_frame(read.decoder.get(), frame);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            return;
        if (got < 0) {
            ++read.findings.refused;
            return;
        }
        read.noteFrame(*frame);
        av_frame_unref(frame);
    }
}

// Hands `packet` (null: the end of the stream) to the stream's decoder.
void decodePacket(StreamRead& read, AVPacket* packet, AVFrame* frame)
{
    if (read.stream->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE) {
        if (!packet)
            return;
        AVSubtitle subtitle{};
        int got = 0;
        if (avcodec_decode_subtitle2(read.decoder.get(), &subtitle, &got, packet) < 0) {
            ++read.findings.refused;
            return;
        }
        if (got != 0) {
            ++read.findings.frames;
            avsubtitle_free(&subtitle);
        }
        return;
    }
    int sent = avcodec_send_packet(read.decoder.get(), packet);
    if (sent == AVERROR(EAGAIN)) {
        receiveFrames(read, frame);
        sent = avcodec_send_packet(read.decoder.get(), packet);
    }
    if (sent < 0 && sent != AVERROR_EOF) {
        ++read.findings.refused;
        return;
    }
    receiveFrames(read, frame);
}

// The stream's decoder, where it is to be decoded; the reason when there
// is none.
void openDecoder(StreamRead& read, bool picture)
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
    context->pkt_timebase = read.stream->time_base;
    context->thread_count = 1;
    if (parameters.codec_type == AVMEDIA_TYPE_VIDEO)
        context->skip_loop_filter = AVDISCARD_ALL;
    if (const int opened = avcodec_open2(context.get(), codec, nullptr); opened < 0) {
        if (!subtitle)
            read.findings.decoderError = errorText(opened);
        return;
    }
    read.decoder = std::move(context);
    read.findings.decoded = true;
}

} // namespace

FileFindings decodeFile(const std::string& path, bool picture)
{
    if (std::optional<FileFindings> animated = decodeAnimatedWebp(path, picture))
        return std::move(*animated);
    FileFindings file;
    // The name is a file's, whatever it holds: no other protocol is
    // reached, from the name or from inside the file.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "scan_all_pmts", "1", 0);
    AVFormatContext* opening = nullptr;
    const std::string url = "file:" + path;
    const int opened = avformat_open_input(&opening, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
        file.error = errorText(opened);
        return file;
    }
    std::unique_ptr<AVFormatContext, FormatCloser> format(opening);
    // As ffmpeg: a file whose streams' parameters are not all found is read
    // as it is, unless it has none.
    if (const int found = avformat_find_stream_info(format.get(), nullptr); found < 0 && format->nb_streams == 0) {
        file.error = errorText(found);
        return file;
    }
    file.opened = true;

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
        if (parameters.codec_type == AVMEDIA_TYPE_VIDEO) {
            if (const char* name = av_get_pix_fmt_name(AVPixelFormat(parameters.format)))
                found.pixelFormat = name;
        }
        if (format->start_time != AV_NOPTS_VALUE)
            read.offset = av_rescale_q(format->start_time, AV_TIME_BASE_Q, read.stream->time_base);
        openDecoder(read, picture);
    }

    PacketHandle packet(av_packet_alloc());
    FrameHandle frame(av_frame_alloc());
    if (!packet || !frame) {
        file.readErrors = 1;
        return file;
    }
    for (;;) {
        const int got = av_read_frame(format.get(), packet.get());
        if (got == AVERROR(EAGAIN)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        if (got < 0) {
            // As ffmpeg: the first error ends the read.
            if (got != AVERROR_EOF)
                ++file.readErrors;
            file.reachedEnd = got == AVERROR_EOF || (format->pb && avio_feof(format->pb));
            break;
        }
        if (packet->stream_index >= 0 && unsigned(packet->stream_index) < streams.size()) {
            StreamRead& read = streams[size_t(packet->stream_index)];
            ++read.findings.packets;
            if (read.decoder && read.stream->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE) {
                decodePacket(read, packet.get(), frame.get());
            } else {
                read.notePacket(*packet);
                if (read.decoder)
                    decodePacket(read, packet.get(), frame.get());
            }
        }
        av_packet_unref(packet.get());
    }
    for (StreamRead& read : streams) {
        if (read.decoder)
            decodePacket(read, nullptr, frame.get());
        file.streams.push_back(std::move(read.findings));
    }
    return file;
}

namespace {

void appendString(std::string& out, const std::string& text)
{
    out += '"';
    for (const char c : text) {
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
    explicit ObjectText(std::string& out) : m_out(out) { m_out += '{'; }
    ~ObjectText() { m_out += '}'; }
    ObjectText(const ObjectText&) = delete;
    ObjectText& operator=(const ObjectText&) = delete;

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
    void add(const char* name, bool value) { key(name) += value ? "true" : "false"; }
    void add(const char* name, int64_t value) { key(name) += std::to_string(value); }
    void add(const char* name, const std::optional<double>& value) { appendNumber(key(name), value); }

private:
    std::string& m_out;
    bool m_first = true;
};

} // namespace

std::string answerLine(uint64_t serial, const FileFindings& findings)
{
    std::string out;
    {
        ObjectText file(out);
        file.add("serial", int64_t(serial));
        file.add("opened", findings.opened);
        file.add("error", findings.error);
        file.add("readErrors", findings.readErrors);
        file.add("reachedEnd", findings.reachedEnd);
        file.key("streams") += '[';
        bool first = true;
        for (const StreamFindings& s : findings.streams) {
            if (!first)
                out += ',';
            first = false;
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
        }
        out += ']';
    }
    return out;
}

} // namespace kestrova::decoder
