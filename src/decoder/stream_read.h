#pragma once

// One stream of a file as the check's decoder reads it (decoder/file_decode.h
// says how): its decoder, and what its packets and frames showed so far.

#include "decoder/av_handles.h"
#include "decoder/file_decode.h"
#include "decoder/frame_clock.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <sys/stat.h>

namespace kestrova::decoder {

// Closes the file, and frees the reading of it through its descriptor.
struct FormatCloser {
    void operator()(AVFormatContext* context) const;
};
using FormatHandle = std::unique_ptr<AVFormatContext, FormatCloser>;

std::string errorText(int error);
std::string typeName(AVMediaType type);
std::string layoutName(const AVChannelLayout& layout);

// Opens the file and finds its streams as ffmpeg does (a file whose
// streams' parameters are not all found is read as it is, unless it has
// none). It is read through its descriptor, from a position of its own (the
// spans of a picture read it on several threads at once); the name is a
// file's, whatever it holds: no other protocol is reached, from the name or
// from inside the file. 0, or the error.
int openFile(const InputFile& file, FormatHandle* format);

// A file opened by its name as a regular file (openRegularFile), then as
// openFile opens it, through that descriptor.
struct OpenedInput {
    DescriptorCloser file{-1};
    // Its status, where it is a regular file (`file` holds it open).
    struct ::stat st {};
    // Null where it did not open as a regular file, or as a file the
    // libraries read; closed before the descriptor it reads through.
    FormatHandle format;
};
// The file at `path` opened; where it does not open, the reason in `error`
// (openRegularFile's, or the libraries' error as errorText says it).
OpenedInput openInput(const std::string& path, std::string* error);

// One stream of the file as it is read.
struct StreamRead {
    AVStream* stream = nullptr;
    CodecHandle decoder;
    StreamFindings findings;
    // Where the file's time line starts, in the stream's time base.
    int64_t offset = 0;
    bool sizeTaken = false;
    // Which decoded frames are this read's (all without it): a read of a
    // span of the picture decodes the frames before it too.
    std::function<bool(const AVFrame&)> keep;
    // Whether a refusal of the decoder now counts (it does not for the
    // packets before a span).
    bool countRefusals = true;
    // Where the frames kept go too, each with a time, for the fingerprints
    // of the picture's ends (none: not asked for).
    PictureEndsWatch* ends = nullptr;
    // The decoded pictures' times, one laid on where the decoder tells none.
    FrameClock clock;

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
    // decoding. A packet the file marks to be dropped (one an edit list
    // leaves out, decoded only for the pictures after it) is no part of
    // the span.
    void notePacket(const AVPacket& packet)
    {
        if ((packet.flags & AV_PKT_FLAG_DISCARD) != 0)
            return;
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
    // A packet the decoder refused, where refusals count.
    void noteRefusal()
    {
        if (!countRefusals)
            return;
        ++findings.refused;
        if (findings.frames == 0)
            ++findings.refusedFirst;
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

// Hands `packet` (null: the end of the stream) to the stream's decoder and
// takes every frame it has ready.
void decodePacket(StreamRead& read, AVPacket* packet, AVFrame* frame);
// The stream's decoder, on one thread, where it is to be decoded; the
// reason in its findings when there is none. A picture's loop filter is
// left out unless `loopFilter`.
void openDecoder(StreamRead& read, bool picture, bool loopFilter = false);

} // namespace kestrova::decoder
