/*
 * Walks the chunks of an animated WebP file and reports its canvas size, frame count, running time
 * and damage as one video stream. With `picture` set the frames are decoded too: each ANMF chunk
 * is rebuilt by stillPicture() as a still WebP file in memory and sent to one libavcodec decoder
 * that serves the whole file. A file without the animated header gives nullopt. After the header,
 * a broken chunk is counted and ends the walk, while a frame the decoder refuses is counted and
 * passed over.
 */
#include "decoder/animated_webp.h"
#include "decoder/av_handles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace kestrova::decoder {

namespace {

// The most a decoder's picture rows are aligned to.
constexpr int64_t kRowAlignment = 64;

uint32_t le32(const unsigned char* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

uint32_t le24(const unsigned char* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16;
}

void putLe32(std::vector<unsigned char>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

void putLe24(std::vector<unsigned char>& out, uint32_t value)
{
    for (int i = 0; i < 3; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

void putChunk(std::vector<unsigned char>& out, const char* tag, const unsigned char* data, size_t size)
{
    // The size field holds the payload without the pad byte that brings an odd payload to an even
    // length: 5 bytes take 8 + 5 + 1 = 14 in the output.
    out.insert(out.end(), tag, tag + 4);
    putLe32(out, uint32_t(size));
    out.insert(out.end(), data, data + size);
    if (size % 2 != 0)
        out.push_back(0);
}

// One frame's chunks (an ANMF chunk's payload past its 16-byte header) as
// the still WebP file they make: its bitstream chunk, and where an ALPH
// chunk comes before it, a VP8X header that says so.
std::vector<unsigned char> stillPicture(const unsigned char* data, size_t size, uint32_t width, uint32_t height)
{
    std::vector<unsigned char> body;
    const unsigned char* alpha = nullptr;
    size_t alphaSize = 0;
    // The loop condition leaves 8 bytes for a chunk header, so size - at - 8 below cannot wrap. A
    // chunk claiming more than the rest spoils the whole frame and gives an empty result.
    for (size_t at = 0; at + 8 <= size;) {
        const uint32_t chunk = le32(data + at + 4);
        if (chunk > size - at - 8)
            return {};
        const unsigned char* payload = data + at + 8;
        if (std::memcmp(data + at, "ALPH", 4) == 0) {
            alpha = payload;
            alphaSize = chunk;
        } else if (std::memcmp(data + at, "VP8 ", 4) == 0 || std::memcmp(data + at, "VP8L", 4) == 0) {
            if (alpha) {
                std::array<unsigned char, 10> header{};
                header[0] = 0x10; // an alpha channel
                // The VP8X header stores width and height less one, three bytes each, after four
                // bytes of flags and reserved space.
                std::vector<unsigned char> sizes;
                putLe24(sizes, width - 1);
                putLe24(sizes, height - 1);
                std::memcpy(header.data() + 4, sizes.data(), 6);
                putChunk(body, "VP8X", header.data(), header.size());
                putChunk(body, "ALPH", alpha, alphaSize);
            }
            putChunk(body, std::memcmp(data + at, "VP8 ", 4) == 0 ? "VP8 " : "VP8L", payload, chunk);
            break;
        }
        at += 8 + chunk + (chunk % 2);
    }
    if (body.empty())
        return {};
    std::vector<unsigned char> file{'R', 'I', 'F', 'F'};
    // The RIFF size counts the "WEBP" tag and the chunks but not the 8 bytes before them: a
    // 101-byte bitstream alone makes a 110-byte body, a size of 114 and a file of 122.
    putLe32(file, uint32_t(body.size() + 4));
    file.insert(file.end(), {'W', 'E', 'B', 'P'});
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

} // namespace

std::optional<FileFindings> decodeAnimatedWebp(const InputFile& input, bool picture)
{
    struct ::stat st {};
    if (::fstat(input.fd, &st) != 0)
        return std::nullopt;
    const int64_t length = int64_t(st.st_size);
    // Reads `size` bytes at `at` into `into`; false when the file holds
    // fewer there.
    const auto readAt = [&](int64_t at, unsigned char* into, size_t size) {
        // pread can return less than asked, so the loop goes on until all is in; an interrupted
        // call is tried again, and 0 means the end of the file.
        size_t done = 0;
        while (done < size) {
            const ssize_t got = ::pread(input.fd, into + done, size - done, off_t(at + int64_t(done)));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            done += size_t(got);
        }
        return true;
    };
    std::array<unsigned char, 30> head{};
    // "RIFF" size "WEBP", then the VP8X chunk: its flags, the canvas's size.
    if (!readAt(0, head.data(), head.size()) || std::memcmp(head.data(), "RIFF", 4) != 0
        || std::memcmp(head.data() + 8, "WEBPVP8X", 8) != 0 || (head[20] & 0x02) == 0)
        return std::nullopt;
    const uint32_t vp8xSize = le32(head.data() + 16);
    if (vp8xSize < 10)
        return std::nullopt;
    // The chunks end where the RIFF size says, or where the file does.
    const int64_t riffEnd = std::min<int64_t>(int64_t(le32(head.data() + 4)) + 8, length);
    // Sizes are stored less one: the bytes 7F 02 00 read as 639 and mean 640.
    const uint32_t canvasWidth = le24(head.data() + 24) + 1;
    const uint32_t canvasHeight = le24(head.data() + 27) + 1;

    FileFindings file;
    file.opened = true;
    StreamFindings found;
    found.type = "video";
    found.codec = "webp";
    found.width = int(canvasWidth);
    found.height = int(canvasHeight);

    CodecHandle decoder;
    if (picture) {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_WEBP);
        if (codec)
            decoder.reset(avcodec_alloc_context3(codec));
        if (decoder) {
            // Frame threads would hold pictures back, and no flush is sent at the end to bring
            // them out.
            decoder->thread_count = 1;
            if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
                decoder.reset();
        }
        // Without a decoder the walk still goes on and counts packets and times; it only decodes
        // nothing.
        if (decoder)
            found.decoded = true;
        else
            found.decoderError = "no decoder for webp";
    }
    PacketHandle packet(av_packet_alloc());
    FrameHandle frame(av_frame_alloc());
    if (!packet || !frame)
        return std::nullopt;

    double time = 0;
    // The first chunk after VP8X: 20 + 10 = 30 for a payload of 10. In 64 bits a size near the
    // 32-bit limit cannot wrap.
    int64_t at = 20 + int64_t(vp8xSize) + int64_t(vp8xSize % 2);
    std::vector<unsigned char> chunk;
    for (;;) {
        // A missing pad byte after the last chunk puts `at` one past riffEnd, which still counts
        // as the end.
        if (at >= riffEnd) {
            file.reachedEnd = true;
            break;
        }
        std::array<unsigned char, 8> chunkHead{};
        if (at + 8 > riffEnd || !readAt(at, chunkHead.data(), chunkHead.size())) {
            ++file.readErrors;
            break;
        }
        const uint32_t size = le32(chunkHead.data() + 4);
        // A chunk is no larger than what is left of the file.
        if (int64_t(size) > riffEnd - at - 8) {
            ++file.readErrors;
            break;
        }
        if (std::memcmp(chunkHead.data(), "ANMF", 4) == 0) {
            if (size < 16) {
                ++file.readErrors;
                break;
            }
            // The size has been held to the rest of the file, so a false one cannot ask for more
            // memory than that.
            chunk.resize(size);
            if (!readAt(at + 8, chunk.data(), size)) {
                ++file.readErrors;
                break;
            }
            ++found.packets;
            // Offsets are stored halved and sizes less one, so a stored 5 is a left of 10 but a
            // width of 6.
            const uint32_t left = 2 * le24(chunk.data());
            const uint32_t top = 2 * le24(chunk.data() + 3);
            const uint32_t width = le24(chunk.data() + 6) + 1;
            const uint32_t height = le24(chunk.data() + 9) + 1;
            // Durations are in milliseconds and add up: frames of 100 and 50 leave `end` at 0.15.
            const double duration = double(le24(chunk.data() + 12)) / 1000.0;
            if (!found.first)
                found.first = time;
            time += duration;
            found.end = time;
            // A frame lies within the canvas.
            const bool placed = uint64_t(left) + width <= canvasWidth && uint64_t(top) + height <= canvasHeight;
            if (decoder && !placed) {
                ++found.refused;
            } else if (decoder) {
                std::vector<unsigned char> still = stillPicture(chunk.data() + 16, size - 16, width, height);
                // av_new_packet gives the buffer the zeroed padding that libavcodec's readers need
                // past the data, which the vector lacks.
                if (still.empty() || av_new_packet(packet.get(), int(still.size())) < 0) {
                    ++found.refused;
                } else {
                    std::memcpy(packet->data, still.data(), still.size());
                    // The picture is no larger than its frame: a bitstream
                    // that says otherwise is refused before its pictures
                    // are made (the library counts a picture's rows at
                    // their aligned length).
                    decoder->max_pixels = (int64_t(width) + kRowAlignment) * int64_t(height);
                    if (avcodec_send_packet(decoder.get(), packet.get()) < 0) {
                        ++found.refused;
                    } else {
                        // The pictures are taken out before the next send, which the decoder could
                        // refuse while its output waits.
                        while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
                            ++found.frames;
                            if (frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT) != 0)
                                ++found.corrupt;
                            if (found.pixelFormat.empty()) {
                                if (const char* name = av_get_pix_fmt_name(AVPixelFormat(frame->format)))
                                    found.pixelFormat = name;
                            }
                            av_frame_unref(frame.get());
                        }
                    }
                }
                av_packet_unref(packet.get());
            }
        }
        at += 8 + int64_t(size) + int64_t(size % 2);
    }
    // Pushed after a broken chunk as well; reachedEnd and readErrors tell the two endings apart.
    file.streams.push_back(found);
    return file;
}

} // namespace kestrova::decoder
