#include "decoder/picture_fingerprints.h"

#include "decoder/av_handles.h"
#include "decoder/file_decode.h"
#include "decoder/frame_clock.h"
#include "decoder/json_text.h"
#include "decoder/stream_read.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avconfig.h>
#include <libavutil/mathematics.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

namespace kestrova::decoder {

namespace {

// A limited range's black and white, where a picture of colour is coded
// so: not in the full-range formats of JPEG's (which do not lie together
// among the formats: a packed 4:2:2 lies between them).
bool limitedRange(const AVFrame& frame, bool colour)
{
    const AVPixelFormat format = AVPixelFormat(frame.format);
    const bool fullRangeFormat = format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P
        || format == AV_PIX_FMT_YUVJ444P || format == AV_PIX_FMT_YUVJ440P || format == AV_PIX_FMT_YUVJ411P;
    return frame.color_range != AVCOL_RANGE_JPEG && !fullRangeFormat && colour;
}

// The frame's luma averaged over the grid, 0 to 255; nullopt for a frame
// of a format whose luma cannot be read.
std::optional<std::array<uint8_t, kFingerprintCells>> lumaGrid(const AVFrame& frame)
{
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(frame.format));
    if (!desc || frame.width <= 0 || frame.height <= 0 || (desc->flags & AV_PIX_FMT_FLAG_HWACCEL) != 0
        || (desc->flags & AV_PIX_FMT_FLAG_BITSTREAM) != 0)
        return std::nullopt;
    const bool rgb = (desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) != 0;
    const bool palette = (desc->flags & AV_PIX_FMT_FLAG_PAL) != 0;
    if (rgb && desc->nb_components < 3)
        return std::nullopt;
    const int depth = palette ? 8 : desc->comp[0].depth;
    if (depth <= 0 || depth > 16)
        return std::nullopt;
    const double top = double((1 << depth) - 1);
    const bool limited = !rgb && limitedRange(frame, desc->nb_components >= 3);
    // The grid's column of each of the picture's columns.
    std::vector<uint16_t> column(size_t(frame.width));
    for (int x = 0; x < frame.width; ++x)
        column[size_t(x)] = uint16_t(x * kFingerprintSide / frame.width);
    // A luma of whole numbers is summed as such (exact as the sums of
    // doubles are, well below their 53 bits); a colour picture's luma is
    // weighed from its three components.
    std::vector<double> sums(kFingerprintCells, 0.0);
    std::vector<uint64_t> wholeSums(kFingerprintCells, 0);
    std::vector<int> counts(sums.size(), 0);
    // Eight bits a sample, one byte each in the first plane: read as it lies.
    const AVComponentDescriptor& luma = desc->comp[0];
    const bool bytes = !rgb && depth == 8 && luma.plane == 0 && luma.step == 1 && luma.shift == 0 && luma.offset == 0;
    std::vector<uint16_t> line(size_t(frame.width));
    std::vector<uint16_t> green(size_t(frame.width));
    std::vector<uint16_t> blue(size_t(frame.width));
    const uint8_t* data[4] = {frame.data[0], frame.data[1], frame.data[2], frame.data[3]};
    for (int y = 0; y < frame.height; ++y) {
        const size_t row = size_t(y * kFingerprintSide / frame.height) * size_t(kFingerprintSide);
        uint64_t* const rowSums = wholeSums.data() + row;
        if (bytes) {
            const uint8_t* samples = frame.data[0] + ptrdiff_t(y) * frame.linesize[0];
            for (size_t x = 0; x < column.size(); ++x)
                rowSums[column[x]] += samples[x];
        } else {
            av_read_image_line2(line.data(), data, frame.linesize, desc, 0, y, 0, frame.width, palette, 2);
            if (rgb) {
                av_read_image_line2(green.data(), data, frame.linesize, desc, 0, y, 1, frame.width, palette, 2);
                av_read_image_line2(blue.data(), data, frame.linesize, desc, 0, y, 2, frame.width, palette, 2);
                for (size_t x = 0; x < column.size(); ++x)
                    sums[row + column[x]] += 0.299 * line[x] + 0.587 * green[x] + 0.114 * blue[x];
            } else {
                for (size_t x = 0; x < column.size(); ++x)
                    rowSums[column[x]] += line[x];
            }
        }
    }
    // Each cell's count: its rows times its columns.
    std::array<int, kFingerprintSide> rows{};
    std::array<int, kFingerprintSide> columns{};
    for (int y = 0; y < frame.height; ++y)
        ++rows[size_t(y * kFingerprintSide / frame.height)];
    for (const uint16_t c : column)
        ++columns[c];
    for (size_t i = 0; i < counts.size(); ++i)
        counts[i] = rows[i / kFingerprintSide] * columns[i % kFingerprintSide];
    std::array<uint8_t, kFingerprintCells> grid{};
    for (size_t i = 0; i < grid.size(); ++i) {
        const double sum = rgb ? sums[i] : double(wholeSums[i]);
        double v = counts[i] > 0 ? sum / counts[i] / top : 0.0;
        if (limited)
            v = (v * 255.0 - 16.0) / 219.0;
        grid[i] = uint8_t(std::clamp(std::lround(v * 255.0), 0L, 255L));
    }
    return grid;
}

// The cells of a grid of `side` along a line of `length` samples: cell i
// holds the samples from first[i] to first[i + 1], each sample in one
// cell; where the line is shorter than the grid, a cell takes the one
// sample it lies on.
struct CellSpans {
    std::vector<int> from;
    std::vector<int> to;

    CellSpans(int length, int side) : from(size_t(side)), to(size_t(side))
    {
        for (int i = 0; i < side; ++i) {
            // The samples x with x * side / length == i.
            from[size_t(i)] = int((int64_t(i) * length + side - 1) / side);
            to[size_t(i)] = int((int64_t(i + 1) * length + side - 1) / side);
            if (to[size_t(i)] <= from[size_t(i)]) {
                from[size_t(i)] = std::min(length - 1, int(int64_t(i) * length / side));
                to[size_t(i)] = from[size_t(i)] + 1;
            }
        }
    }
};

// Sums each plane's samples over a grid: a row of samples is added, as
// its sums over the grid's columns, to each cell row that holds it.
class GridSums {
public:
    GridSums(int width, int height, int side)
        : m_side(side), m_columns(width, side), m_rows(height, side), m_sums(size_t(side) * size_t(side), 0.0),
          m_counts(m_sums.size(), 0), m_prefix(size_t(width) + 1, 0.0)
    {}

    template <class Sample>
    void addRow(int y, const Sample& sample)
    {
        const size_t width = m_prefix.size() - 1;
        for (size_t x = 0; x < width; ++x)
            m_prefix[x + 1] = m_prefix[x] + sample(x);
        for (int r = 0; r < m_side; ++r) {
            if (y < m_rows.from[size_t(r)] || y >= m_rows.to[size_t(r)])
                continue;
            const size_t row = size_t(r) * size_t(m_side);
            for (size_t c = 0; c < size_t(m_side); ++c) {
                m_sums[row + c] += m_prefix[size_t(m_columns.to[c])] - m_prefix[size_t(m_columns.from[c])];
                m_counts[row + c] += m_columns.to[c] - m_columns.from[c];
            }
        }
    }
    // Each cell's mean.
    double mean(size_t cell) const { return m_counts[cell] > 0 ? m_sums[cell] / double(m_counts[cell]) : 0.0; }

private:
    int m_side;
    CellSpans m_columns;
    CellSpans m_rows;
    std::vector<double> m_sums;
    std::vector<int64_t> m_counts;
    std::vector<double> m_prefix;
};

// The frame's luma over the 96x96 grid and its colour differences over
// the 32x32 one, 0 to 255 (128: no colour), a limited range opened to the
// full one; nullopt for a frame of a format whose luma cannot be read.
std::optional<std::array<uint8_t, kFineCells>> fineGrid(const AVFrame& frame)
{
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(frame.format));
    if (!desc || frame.width <= 0 || frame.height <= 0 || (desc->flags & AV_PIX_FMT_FLAG_HWACCEL) != 0
        || (desc->flags & AV_PIX_FMT_FLAG_BITSTREAM) != 0)
        return std::nullopt;
    const bool rgb = (desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) != 0;
    const bool palette = (desc->flags & AV_PIX_FMT_FLAG_PAL) != 0;
    if (rgb && desc->nb_components < 3)
        return std::nullopt;
    const int depth = palette ? 8 : desc->comp[0].depth;
    if (depth <= 0 || depth > 16)
        return std::nullopt;
    const double top = double((1 << depth) - 1);
    const bool colour = desc->nb_components >= 3;
    const bool limited = !rgb && limitedRange(frame, colour);
    const uint8_t* data[4] = {frame.data[0], frame.data[1], frame.data[2], frame.data[3]};
    GridSums luma(frame.width, frame.height, kFineLumaSide);
    // A picture coded as red, green and blue has its colour differences
    // weighed at its own size; one coded as luma and colour at its colour's.
    const int colourWidth = rgb ? frame.width : AV_CEIL_RSHIFT(frame.width, int(desc->log2_chroma_w));
    const int colourHeight = rgb ? frame.height : AV_CEIL_RSHIFT(frame.height, int(desc->log2_chroma_h));
    GridSums blueDifference(colourWidth, colourHeight, kFineColourSide);
    GridSums redDifference(colourWidth, colourHeight, kFineColourSide);
    std::vector<uint16_t> first(size_t(std::max(frame.width, colourWidth)));
    std::vector<uint16_t> second(first.size());
    std::vector<uint16_t> third(first.size());
    for (int y = 0; y < frame.height; ++y) {
        av_read_image_line2(first.data(), data, frame.linesize, desc, 0, y, 0, frame.width, palette, 2);
        if (rgb) {
            av_read_image_line2(second.data(), data, frame.linesize, desc, 0, y, 1, frame.width, palette, 2);
            av_read_image_line2(third.data(), data, frame.linesize, desc, 0, y, 2, frame.width, palette, 2);
            luma.addRow(y, [&](size_t x) { return 0.299 * first[x] + 0.587 * second[x] + 0.114 * third[x]; });
            blueDifference.addRow(
                y, [&](size_t x) { return -0.168736 * first[x] - 0.331264 * second[x] + 0.5 * third[x] + top / 2; });
            redDifference.addRow(
                y, [&](size_t x) { return 0.5 * first[x] - 0.418688 * second[x] - 0.081312 * third[x] + top / 2; });
        } else {
            luma.addRow(y, [&](size_t x) { return double(first[x]); });
        }
    }
    if (colour && !rgb) {
        for (int y = 0; y < colourHeight; ++y) {
            av_read_image_line2(first.data(), data, frame.linesize, desc, 0, y, 1, colourWidth, 0, 2);
            av_read_image_line2(second.data(), data, frame.linesize, desc, 0, y, 2, colourWidth, 0, 2);
            blueDifference.addRow(y, [&](size_t x) { return double(first[x]); });
            redDifference.addRow(y, [&](size_t x) { return double(second[x]); });
        }
    }
    const auto level = [](double v) { return uint8_t(std::clamp(std::lround(v * 255.0), 0L, 255L)); };
    std::array<uint8_t, kFineCells> grid{};
    constexpr size_t lumaCells = size_t(kFineLumaSide) * kFineLumaSide;
    constexpr size_t colourCells = size_t(kFineColourSide) * kFineColourSide;
    for (size_t i = 0; i < lumaCells; ++i) {
        const double v = luma.mean(i) / top;
        grid[i] = level(limited ? (v * 255.0 - 16.0) / 219.0 : v);
    }
    for (size_t i = 0; i < colourCells; ++i) {
        for (const auto& [sums, at] :
             {std::pair{&blueDifference, lumaCells}, {&redDifference, lumaCells + colourCells}}) {
            const double v = sums->mean(i) / top;
            grid[at + i] = colour ? level(limited ? (v * 255.0 - 128.0) / 224.0 + 0.5 : v) : uint8_t(128);
        }
    }
    return grid;
}

constexpr int64_t kLeastThreadedArea = int64_t(1280) * 720;

// The first picture shown is the earliest of this many whole ones from the
// first key frame on (a picture decoded later may be shown earlier).
constexpr int kFirstPictures = 8;

// Two readings of a picture's time closer than this are of the same time.
constexpr double kSameTime = 1e-4;

struct PictureRead {
    AVFormatContext* format = nullptr;
    AVStream* stream = nullptr;
    CodecHandle decoder;
    int64_t start = 0; // the file's start, in the stream's time base

    double seconds(int64_t at) const { return double(at - start) * av_q2d(stream->time_base); }
};

// Decodes from where the file is read now, handing each picture from the
// first key frame on to `take` (its time and the frame) until `take` says
// it has enough or the file ends. A picture shown before that key frame
// (after a seek, one whose references lie before it) or one its decoder
// flags as damaged is not the picture's own, and is left out.
//
// With `shownFrom`, a picture no other refers to that is shown before that
// time (in seconds, as `take` gets them) is not decoded: it is none of the
// pictures wanted, and none of theirs depends on it.
template <class Take>
void decodeOn(PictureRead& read, const Take& take, std::optional<double> shownFrom = std::nullopt)
{
    bool keyFrameSeen = false;
    const PacketHandle packet(av_packet_alloc());
    const FrameHandle frame(av_frame_alloc());
    if (!packet || !frame)
        return;
    avcodec_flush_buffers(read.decoder.get());
    bool more = true;
    FrameClock clock;
    const auto drain = [&] {
        while (more && avcodec_receive_frame(read.decoder.get(), frame.get()) == 0) {
            const std::optional<int64_t> at = clock.timeOf(*frame, *read.stream);
            keyFrameSeen = keyFrameSeen || frame->key_frame != 0;
            const bool whole = frame->decode_error_flags == 0 && (frame->flags & AV_FRAME_FLAG_CORRUPT) == 0;
            if (at && keyFrameSeen && whole)
                more = take(read.seconds(*at), *frame);
            av_frame_unref(frame.get());
        }
    };
    // The packets before the first key frame's decode to pictures that are
    // left out: they are not decoded.
    bool keyPacketSeen = false;
    while (more && av_read_frame(read.format, packet.get()) >= 0) {
        if (packet->stream_index == read.stream->index)
            keyPacketSeen = keyPacketSeen || (packet->flags & AV_PKT_FLAG_KEY) != 0;
        if (!keyPacketSeen) {
            av_packet_unref(packet.get());
            continue;
        }
        if (shownFrom && packet->stream_index == read.stream->index)
            read.decoder->skip_frame = packet->pts != AV_NOPTS_VALUE && read.seconds(packet->pts) < *shownFrom
                ? AVDISCARD_NONREF
                : AVDISCARD_DEFAULT;
        // A decoder on several threads may take the packet only once its
        // ready pictures are taken.
        if (packet->stream_index == read.stream->index
            && avcodec_send_packet(read.decoder.get(), packet.get()) == AVERROR(EAGAIN)) {
            drain();
            avcodec_send_packet(read.decoder.get(), packet.get());
        }
        av_packet_unref(packet.get());
        drain();
    }
    if (more) {
        read.decoder->skip_frame = AVDISCARD_DEFAULT;
        avcodec_send_packet(read.decoder.get(), nullptr);
        drain();
    }
    read.decoder->skip_frame = AVDISCARD_DEFAULT;
}

// The samples of one component of a picture coded as luma and colour, as
// av_read_image_line2 reads them: each in its bytes at its step, shifted
// and masked to its depth.
struct ComponentSamples {
    const uint8_t* data = nullptr; // the first sample of the first row
    ptrdiff_t linesize = 0;
    int step = 1;
    int shift = 0;
    uint32_t mask = 0xff;
    int bytes = 1; // 1, 2 or 4, as the samples are read
    bool bigEndian = false;

    ComponentSamples(const AVFrame& frame, const AVPixFmtDescriptor& desc, int c)
    {
        const AVComponentDescriptor& comp = desc.comp[c];
        linesize = frame.linesize[comp.plane];
        step = comp.step;
        shift = comp.shift;
        mask = uint32_t((uint64_t(1) << comp.depth) - 1);
        bigEndian = (desc.flags & AV_PIX_FMT_FLAG_BE) != 0;
        bytes = shift + comp.depth <= 8 ? 1 : shift + comp.depth <= 16 ? 2 : 4;
        data = frame.data[comp.plane] + comp.offset + (bytes == 1 && bigEndian ? 1 : 0);
    }
    uint32_t at(const uint8_t* row, int x) const
    {
        const uint8_t* p = row + ptrdiff_t(x) * step;
        uint32_t v = 0;
        if (bytes == 1)
            v = p[0];
        else if (bytes == 2)
            v = bigEndian ? uint32_t(p[0]) << 8 | p[1] : uint32_t(p[1]) << 8 | p[0];
        else
            v = bigEndian ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                          : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        return (v >> shift) & mask;
    }
    // Hands `use` a reader of a row's sample x: one byte after another, or
    // one 16-bit word after another in the machine's order, read directly.
    template <class Use>
    void read(const Use& use) const
    {
        if (bytes == 1 && step == 1 && shift == 0 && mask == 0xff) {
            use([](const uint8_t* row, int x) { return uint32_t(row[x]); });
        } else if (bytes == 2 && step == 2 && shift == 0 && bigEndian == (AV_HAVE_BIGENDIAN != 0)) {
            const uint32_t bits = mask;
            use([bits](const uint8_t* row, int x) {
                uint16_t v = 0;
                std::memcpy(&v, row + ptrdiff_t(x) * 2, sizeof v);
                return uint32_t(v) & bits;
            });
        } else {
            use([this](const uint8_t* row, int x) { return at(row, x); });
        }
    }
};

// The whole-number sums of a plane's samples over a grid of `side` cells
// a side, each cell's samples those of `CellSpans` (or, where
// `emptyCells`, those whose column is x * side / length, which leaves a
// cell empty where the plane is smaller than the grid). The rows of each
// row of cells are added up sample by sample first, then cut into its
// cells.
class WholeGrid {
public:
    WholeGrid(int width, int height, int side, bool emptyCells)
        : m_side(side), m_width(width), m_height(height), m_columns(width, side), m_rows(height, side),
          m_sums(size_t(side) * size_t(side), 0)
    {
        if (emptyCells) {
            for (CellSpans* spans : {&m_columns, &m_rows}) {
                const int length = spans == &m_columns ? width : height;
                for (int i = 0; i < side; ++i) {
                    spans->from[size_t(i)] = int((int64_t(i) * length + side - 1) / side);
                    spans->to[size_t(i)] = int((int64_t(i + 1) * length + side - 1) / side);
                }
            }
        }
    }

    // Adds the plane whose row y starts at `data` + y * `linesize`,
    // `read(row, x)` giving a row's sample x.
    template <class Read>
    void add(const uint8_t* data, ptrdiff_t linesize, const Read& read)
    {
        std::vector<uint32_t> columns(static_cast<size_t>(m_width), 0);
        for (size_t r = 0; r < size_t(m_side); ++r) {
            if (m_rows.from[r] >= m_rows.to[r])
                continue;
            std::fill(columns.begin(), columns.end(), 0);
            // Sixteen columns at a time, which the compiler adds side by side.
            const int sixteens = m_width / 16 * 16;
            uint32_t* __restrict const sums = columns.data();
            for (int y = m_rows.from[r]; y < m_rows.to[r]; ++y) {
                const uint8_t* __restrict const row = data + ptrdiff_t(y) * linesize;
                for (int x = 0; x < sixteens; x += 16) {
                    for (int i = 0; i < 16; ++i)
                        sums[x + i] += read(row, x + i);
                }
                for (int x = sixteens; x < m_width; ++x)
                    sums[x] += read(row, x);
            }
            for (size_t c = 0; c < size_t(m_side); ++c) {
                uint64_t sum = 0;
                for (int x = m_columns.from[c]; x < m_columns.to[c]; ++x)
                    sum += columns[size_t(x)];
                m_sums[r * size_t(m_side) + c] = sum;
            }
        }
    }
    // Where each of this grid's cells is the union of `factor` x `factor`
    // cells of `finer` (a plane of at least finer's side each way, a side
    // `factor` times this one's: the cells' bounds then meet), its sums are
    // taken from those.
    bool takeFrom(const WholeGrid& finer, int factor)
    {
        if (finer.m_side != m_side * factor || finer.m_width != m_width || finer.m_height != m_height
            || m_width < finer.m_side || m_height < finer.m_side)
            return false;
        for (size_t r = 0; r < size_t(m_side); ++r) {
            for (size_t c = 0; c < size_t(m_side); ++c) {
                uint64_t sum = 0;
                for (size_t fr = r * size_t(factor); fr < (r + 1) * size_t(factor); ++fr) {
                    for (size_t fc = c * size_t(factor); fc < (c + 1) * size_t(factor); ++fc)
                        sum += finer.m_sums[fr * size_t(finer.m_side) + fc];
                }
                m_sums[r * size_t(m_side) + c] = sum;
            }
        }
        return true;
    }
    // Each cell's mean, as GridSums gives it.
    double mean(size_t cell) const
    {
        const size_t r = cell / size_t(m_side);
        const size_t c = cell % size_t(m_side);
        const int64_t count = int64_t(m_rows.to[r] - m_rows.from[r]) * int64_t(m_columns.to[c] - m_columns.from[c]);
        return count > 0 ? double(m_sums[cell]) / double(count) : 0.0;
    }

private:
    int m_side;
    int m_width;
    int m_height;
    CellSpans m_columns;
    CellSpans m_rows;
    std::vector<uint64_t> m_sums;
};

// The fingerprint of a picture coded as luma and colour (neither red,
// green and blue nor a palette), its grids summed in whole numbers in one
// read of each plane: the very values lumaGrid and fineGrid give it.
// nullopt for a frame of another format, or one whose luma cannot be read.
std::optional<PictureFingerprint> lumaFingerprint(double seconds, const AVFrame& frame)
{
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(frame.format));
    if (!desc || frame.width <= 0 || frame.height <= 0
        || (desc->flags
            & (AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL))
            != 0)
        return std::nullopt;
    const int depth = desc->comp[0].depth;
    if (depth <= 0 || depth > 16)
        return std::nullopt;
    const double top = double((1 << depth) - 1);
    const bool colour = desc->nb_components >= 3;
    const bool limited = limitedRange(frame, colour);

    WholeGrid coarse(frame.width, frame.height, kFingerprintSide, true);
    WholeGrid fine(frame.width, frame.height, kFineLumaSide, false);
    const ComponentSamples luma(frame, *desc, 0);
    luma.read([&](const auto& read) {
        fine.add(luma.data, luma.linesize, read);
        if (!coarse.takeFrom(fine, kFineLumaSide / kFingerprintSide))
            coarse.add(luma.data, luma.linesize, read);
    });
    const int colourWidth = AV_CEIL_RSHIFT(frame.width, int(desc->log2_chroma_w));
    const int colourHeight = AV_CEIL_RSHIFT(frame.height, int(desc->log2_chroma_h));
    std::optional<WholeGrid> differences[2];
    if (colour) {
        for (int c = 1; c <= 2; ++c) {
            WholeGrid& grid = differences[c - 1].emplace(colourWidth, colourHeight, kFineColourSide, false);
            const ComponentSamples samples(frame, *desc, c);
            samples.read([&](const auto& read) { grid.add(samples.data, samples.linesize, read); });
        }
    }

    PictureFingerprint fingerprint{seconds, {}, {}, true};
    const auto level = [](double v) { return uint8_t(std::clamp(std::lround(v * 255.0), 0L, 255L)); };
    for (size_t i = 0; i < kFingerprintCells; ++i) {
        double v = coarse.mean(i) / top;
        if (limited)
            v = (v * 255.0 - 16.0) / 219.0;
        fingerprint.luma[i] = level(v);
    }
    constexpr size_t lumaCells = size_t(kFineLumaSide) * kFineLumaSide;
    constexpr size_t colourCells = size_t(kFineColourSide) * kFineColourSide;
    for (size_t i = 0; i < lumaCells; ++i) {
        const double v = fine.mean(i) / top;
        fingerprint.fine[i] = level(limited ? (v * 255.0 - 16.0) / 219.0 : v);
    }
    for (size_t i = 0; i < colourCells; ++i) {
        for (int c = 0; c < 2; ++c) {
            const double v = colour ? differences[c]->mean(i) / top : 0.0;
            fingerprint.fine[lumaCells + size_t(c) * colourCells + i] =
                colour ? level(limited ? (v * 255.0 - 128.0) / 224.0 + 0.5 : v) : uint8_t(128);
        }
    }
    return fingerprint;
}

std::optional<PictureFingerprint> fingerprintOf(double seconds, const AVFrame& frame)
{
    // A picture coded as luma and colour is read once, in whole numbers;
    // one coded as red, green and blue is weighed into luma and colour.
    if (std::optional<PictureFingerprint> fingerprint = lumaFingerprint(seconds, frame))
        return fingerprint;
    const auto luma = lumaGrid(frame);
    const auto fine = fineGrid(frame);
    if (!luma || !fine)
        return std::nullopt;
    return PictureFingerprint{seconds, *luma, *fine, true};
}

// The picture a read keeps so far (the earliest shown, or the latest): its
// fingerprint is taken once the read has decided.
struct HeldPicture {
    FrameHandle frame{av_frame_alloc()};
    double seconds = 0;
    bool held = false;

    void hold(double at, const AVFrame& picture)
    {
        if (!frame)
            return;
        av_frame_unref(frame.get());
        held = av_frame_ref(frame.get(), &picture) == 0;
        seconds = at;
    }
    std::optional<PictureFingerprint> fingerprint() const
    {
        return held ? fingerprintOf(seconds, *frame) : std::nullopt;
    }
};

bool seekTo(PictureRead& read, int64_t microseconds)
{
    const int64_t target =
        av_rescale_q(std::max<int64_t>(0, microseconds), AV_TIME_BASE_Q, read.stream->time_base) + read.start;
    return avformat_seek_file(read.format, read.stream->index, INT64_MIN, target, target, 0) >= 0
        || av_seek_frame(read.format, read.stream->index, target, AVSEEK_FLAG_BACKWARD) >= 0;
}

// Reads the picture's packets on from where the file is read now, to its
// end: the time of the last key frame among them.
std::optional<int64_t> lastKeyFrame(PictureRead& read)
{
    const PacketHandle packet(av_packet_alloc());
    std::optional<int64_t> key;
    while (packet && av_read_frame(read.format, packet.get()) >= 0) {
        if (packet->stream_index == read.stream->index && (packet->flags & AV_PKT_FLAG_KEY) != 0) {
            const int64_t at = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            if (at != AV_NOPTS_VALUE)
                key = at;
        }
        av_packet_unref(packet.get());
    }
    return key;
}

// Frames come from the decoder in the order they are shown: a few past a
// window (a stream whose times are not quite in order) end it.
constexpr int kPastWindow = 4;

// The pictures shown within `window` s of a time, as one read from a key
// frame takes them: those it decodes until a few past the window.
struct NearRead {
    double at = 0;
    std::vector<PictureFingerprint> near;
    int past = 0;

    // Takes the picture shown at `seconds`; false once the window is over.
    bool take(double seconds, const AVFrame& frame, double window)
    {
        if (past >= kPastWindow)
            return false;
        if (std::abs(seconds - at) <= window) {
            if (const std::optional<PictureFingerprint> f = fingerprintOf(seconds, frame))
                near.push_back(*f);
        }
        if (seconds > at + window)
            ++past;
        return past < kPastWindow;
    }
};

// The pictures near the times asked that the read of the last picture
// decoded on its way: a time whose window starts after that read's first
// picture has them all, and is not read again.
struct NearOnTheWay {
    std::vector<NearRead> times;
    double window = 0;
    std::optional<double> firstDecoded;

    void restart()
    {
        for (NearRead& time : times)
            time = NearRead{time.at, {}, 0};
        firstDecoded.reset();
    }
    // Where the earliest window starts: every picture from there on is
    // wanted whole.
    std::optional<double> wantedFrom() const
    {
        std::optional<double> from;
        for (const NearRead& time : times)
            from = std::min(from.value_or(time.at - window), time.at - window);
        return from;
    }
    void take(double seconds, const AVFrame& frame)
    {
        if (!firstDecoded)
            firstDecoded = seconds;
        for (NearRead& time : times)
            time.take(seconds, frame, window);
    }
    // The pictures near time `i`, where the read had them all.
    std::optional<std::vector<PictureFingerprint>> near(size_t i) const
    {
        if (i >= times.size() || !firstDecoded || *firstDecoded > times[i].at - window)
            return std::nullopt;
        return times[i].near;
    }
};

// The latest time a packet of the picture names from where the file is
// read now to its end, in seconds (as the read's pictures are timed).
std::optional<double> latestPacketTime(PictureRead& read)
{
    const PacketHandle packet(av_packet_alloc());
    std::optional<int64_t> latest;
    while (packet && av_read_frame(read.format, packet.get()) >= 0) {
        if (packet->stream_index == read.stream->index && packet->pts != AV_NOPTS_VALUE)
            latest = std::max(latest.value_or(packet->pts), packet->pts);
        av_packet_unref(packet.get());
    }
    return latest ? std::optional<double>(read.seconds(*latest)) : std::nullopt;
}

// The fingerprint of the last picture shown, read from the last key frame
// on (the file's first picture's where no other follows): where the file's
// index finds that key frame from its end, from there; else (a file
// without an index, whose seek lands after its last key frame) from the
// last key frame its packets name, read to their end. The pictures near
// the times of `onTheWay` that the read decodes are kept there.
std::optional<PictureFingerprint> lastFingerprint(PictureRead& read, NearOnTheWay& onTheWay)
{
    HeldPicture last;
    const auto takeLast = [&](double seconds, const AVFrame& frame) {
        if (!last.held || seconds >= last.seconds)
            last.hold(seconds, frame);
        onTheWay.take(seconds, frame);
        return true;
    };
    // A read from where `seek` lands: its packets' latest time looked at
    // first, so that the pictures no other refers to that are shown before
    // it (and before the pictures near the times asked) are not decoded;
    // where the last picture is not the one of that time (it came out
    // damaged, or timed apart from its packet), read again whole.
    const auto readFrom = [&](const std::function<bool()>& seek) {
        const std::optional<double> latest = latestPacketTime(read);
        if (!seek())
            return;
        std::optional<double> shownFrom = latest;
        if (const std::optional<double> near = onTheWay.wantedFrom(); near && shownFrom)
            shownFrom = std::min(*shownFrom, *near);
        onTheWay.restart();
        last.held = false;
        decodeOn(read, takeLast, shownFrom);
        if (!last.held || !latest || last.seconds == *latest || !seek())
            return;
        onTheWay.restart();
        last.held = false;
        decodeOn(read, takeLast);
    };
    if (read.format->duration != AV_NOPTS_VALUE && read.format->duration > 0) {
        // From the file's end, then a little and a lot before it: a file that
        // seeks by its packets' times (a transport stream) lands near the
        // time, after its last key frame where that lies before.
        for (const int64_t lead : {int64_t(0), int64_t(2), int64_t(10)}) {
            const int64_t end = av_rescale_q(std::max<int64_t>(0, read.format->duration - lead * AV_TIME_BASE),
                                             AV_TIME_BASE_Q, read.stream->time_base)
                + read.start;
            const auto seek = [&] {
                return av_seek_frame(read.format, read.stream->index, end, AVSEEK_FLAG_BACKWARD) >= 0;
            };
            if (!seek())
                break;
            readFrom(seek);
            if (last.held)
                return last.fingerprint();
        }
        if (av_seek_frame(read.format, -1, 0, AVSEEK_FLAG_BYTE) < 0)
            avformat_seek_file(read.format, read.stream->index, INT64_MIN, read.start, read.start, 0);
    }
    const int64_t key = lastKeyFrame(read).value_or(read.start);
    onTheWay.restart();
    const auto seekKey = [&] {
        return avformat_seek_file(read.format, read.stream->index, INT64_MIN, key, key, 0) >= 0;
    };
    if (seekKey())
        readFrom(seekKey);
    // A file whose seek by time lands past its last key frame (a
    // transport stream's), read again from its first byte.
    const auto seekStart = [&] { return av_seek_frame(read.format, -1, 0, AVSEEK_FLAG_BYTE) >= 0; };
    if (!last.held && seekStart()) {
        onTheWay.restart();
        readFrom(seekStart);
    }
    return last.fingerprint();
}

// The pictures shown within `window` s of `atMicroseconds`, each decoded
// from a key frame before the window's start; `firstShown` is the time of
// the file's first picture.
std::vector<PictureFingerprint> picturesNear(PictureRead& read, int64_t atMicroseconds, int64_t windowMicroseconds,
                                             double window, double firstShown, PictureGraph* graph = nullptr)
{
    const double at = double(atMicroseconds) / AV_TIME_BASE;
    for (const int64_t lead : {int64_t(1), int64_t(4), int64_t(16), int64_t(64), int64_t(-1)}) {
        NearRead near{at, {}, 0};
        if (graph)
            graph->reset();
        const auto nearTake = [&](double seconds, const AVFrame& frame) { return near.take(seconds, frame, window); };
        std::optional<double> firstDecoded;
        const bool sought = lead < 0 ? av_seek_frame(read.format, -1, 0, AVSEEK_FLAG_BYTE) >= 0
                || avformat_seek_file(read.format, read.stream->index, INT64_MIN, read.start, read.start, 0) >= 0
                                     : seekTo(read, atMicroseconds - windowMicroseconds - lead * AV_TIME_BASE);
        if (!sought)
            continue;
        decodeOn(
            read,
            [&](double seconds, const AVFrame& frame) {
                if (!firstDecoded)
                    firstDecoded = seconds;
                return graph ? graph->push(seconds, frame, nearTake) : nearTake(seconds, frame);
            },
            at - window);
        if (graph) {
            graph->finish(nearTake);
            // A chain that cannot run gives nothing, however far back.
            if (!graph->error().empty())
                return {};
        }
        // From before the window on, or from the file's first picture.
        if (lead < 0 || (firstDecoded && *firstDecoded <= at - window))
            return std::move(near.near);
        // The read began at the file's first picture: nothing lies before
        // it. A seek to the start of a program stream may land on a later
        // key frame (one whose decoding time lies nearer the time asked):
        // that read is no start, and is made again further back.
        if (firstDecoded && *firstDecoded <= firstShown + kSameTime)
            return std::move(near.near);
    }
    return {};
}

// Whether the pictures near `at` lie within kStillWindowDistance of the
// one shown nearest it by their 16x16 grids.
bool nearlyStill(const std::vector<PictureFingerprint>& near, double at)
{
    if (near.empty())
        return false;
    const auto nearest = std::min_element(near.begin(), near.end(), [&](const auto& a, const auto& b) {
        return std::abs(a.seconds - at) < std::abs(b.seconds - at);
    });
    return std::all_of(near.begin(), near.end(), [&](const PictureFingerprint& p) {
        int sum = 0;
        for (size_t c = 0; c < kFingerprintCells; ++c)
            sum += std::abs(int(p.luma[c]) - int(nearest->luma[c]));
        return double(sum) / double(kFingerprintCells) <= kStillWindowDistance;
    });
}

void appendFingerprint(std::string& out, const PictureFingerprint& f)
{
    char head[64];
    std::snprintf(head, sizeof head, "{\"at\":%.6f,\"luma\":\"", f.seconds);
    out += head;
    static const char digits[] = "0123456789abcdef";
    for (const uint8_t v : f.luma) {
        out += digits[v >> 4];
        out += digits[v & 15];
    }
    out += '"';
    if (f.fineGiven) {
        out += ",\"fine\":\"";
        for (const uint8_t v : f.fine) {
            out += digits[v >> 4];
            out += digits[v & 15];
        }
        out += '"';
    }
    out += '}';
}

// "[[{...},{...}],[...]]": the pictures found near each time asked for.
void appendFingerprintLists(std::string& out, const std::vector<std::vector<PictureFingerprint>>& lists)
{
    out += '[';
    for (size_t i = 0; i < lists.size(); ++i) {
        out += i == 0 ? "[" : ",[";
        for (size_t j = 0; j < lists[i].size(); ++j) {
            if (j > 0)
                out += ',';
            appendFingerprint(out, lists[i][j]);
        }
        out += ']';
    }
    out += ']';
}

} // namespace

FingerprintFindings fingerprintFile(const std::string& path, const std::vector<int64_t>& atMicroseconds,
                                    int64_t windowMicroseconds, int threads, bool lastPicture,
                                    const PictureChain* chain, int64_t reachMicroseconds)
{
    FingerprintFindings findings;
    const OpenedInput input = openInput(path, &findings.error);
    if (input.file.fd < 0)
        return findings;
    // The file read is named even where the libraries do not open it.
    findings.identity = identityText(input.st);
    const FormatHandle& format = input.format;
    if (!format)
        return findings;
    findings.opened = true;
    findings.near.resize(atMicroseconds.size());
    const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0 || (format->streams[index]->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0)
        return findings;
    PictureRead read;
    read.format = format.get();
    read.stream = format->streams[index];
    for (unsigned i = 0; i < format->nb_streams; ++i)
        format->streams[i]->discard = int(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    read.start = format->start_time != AV_NOPTS_VALUE
        ? av_rescale_q(format->start_time, AV_TIME_BASE_Q, read.stream->time_base)
        : 0;
    const AVCodec* codec = avcodec_find_decoder(read.stream->codecpar->codec_id);
    read.decoder.reset(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!read.decoder || avcodec_parameters_to_context(read.decoder.get(), read.stream->codecpar) < 0)
        return findings;
    read.decoder->pkt_timebase = read.stream->time_base;
    // Frame and slice threads decode the very pictures one thread does. A
    // picture smaller than 1280x720 decodes sooner on one: the threads'
    // start and their filling again after each seek weigh more than they
    // share.
    const int64_t area = int64_t(read.stream->codecpar->width) * read.stream->codecpar->height;
    read.decoder->thread_count = area >= kLeastThreadedArea ? std::max(1, threads) : 1;
    if (avcodec_open2(read.decoder.get(), codec, nullptr) < 0)
        return findings;

    // The first picture shown: the earliest of the first few decoded (a
    // picture decoded later may be shown earlier), read on from the file's
    // opening, where its reading starts.
    int decoded = 0;
    HeldPicture first;
    decodeOn(read, [&](double seconds, const AVFrame& frame) {
        if (!first.held || seconds < first.seconds)
            first.hold(seconds, frame);
        return ++decoded < kFirstPictures;
    });
    findings.first = first.fingerprint();
    findings.picture = findings.first.has_value();
    if (!findings.picture)
        return findings;
    // The last one shown, where it is asked for, and on its way the
    // pictures near the times asked that lie after its key frame.
    const double window = double(windowMicroseconds) / AV_TIME_BASE;
    NearOnTheWay onTheWay;
    onTheWay.window = window;
    if (lastPicture) {
        // The pictures on the way are the file's own: those a chain makes
        // are read on their own.
        if (!chain) {
            for (const int64_t at : atMicroseconds)
                onTheWay.times.push_back(NearRead{double(at) / AV_TIME_BASE, {}, 0});
        }
        findings.last = lastFingerprint(read, onTheWay);
    }
    std::optional<PictureGraph> graph;
    if (chain)
        graph.emplace(*chain,
                      PictureClock{read.stream->time_base.num, read.stream->time_base.den, read.start,
                                   format->start_time != AV_NOPTS_VALUE ? format->start_time : 0});
    // The pictures shown near each time asked, found by their own times:
    // decoded from the key frame before the window. A seek that lands
    // past it (a transport or program stream, which seeks to any packet; a
    // clock that jumps) is made again further back, and at last from the
    // file's start. Where its pictures cannot be reached, none is given:
    // the check cannot tell then.
    for (size_t i = 0; i < atMicroseconds.size(); ++i) {
        if (std::optional<std::vector<PictureFingerprint>> near = onTheWay.near(i))
            findings.near[i] = std::move(*near);
        else
            findings.near[i] = picturesNear(read, atMicroseconds[i], windowMicroseconds, window,
                                            findings.first->seconds, graph ? &*graph : nullptr);
    }
    // Beyond a nearly still window, the pictures out to the reach, each
    // with its fine grid.
    findings.far.resize(atMicroseconds.size());
    for (size_t i = 0; i < atMicroseconds.size() && reachMicroseconds > windowMicroseconds; ++i) {
        const double at = double(atMicroseconds[i]) / AV_TIME_BASE;
        if (!nearlyStill(findings.near[i], at))
            continue;
        for (const PictureFingerprint& p :
             picturesNear(read, atMicroseconds[i], reachMicroseconds, double(reachMicroseconds) / AV_TIME_BASE,
                          findings.first->seconds, graph ? &*graph : nullptr)) {
            if (std::abs(p.seconds - at) > window)
                findings.far[i].push_back(p);
        }
    }
    if (graph)
        findings.chainError = graph->error();
    // The fine grids of the pictures nearest each time only.
    for (size_t i = 0; i < findings.near.size(); ++i) {
        std::vector<PictureFingerprint>& near = findings.near[i];
        if (near.size() <= kFinePicturesNear)
            continue;
        const double at = double(atMicroseconds[i]) / AV_TIME_BASE;
        std::vector<double> offsets;
        offsets.reserve(near.size());
        for (const PictureFingerprint& p : near)
            offsets.push_back(std::abs(p.seconds - at));
        std::vector<double> sorted = offsets;
        std::nth_element(sorted.begin(), sorted.begin() + (kFinePicturesNear - 1), sorted.end());
        const double farthest = sorted[kFinePicturesNear - 1];
        size_t given = 0;
        for (size_t j = 0; j < near.size(); ++j) {
            near[j].fineGiven = offsets[j] <= farthest && given < kFinePicturesNear;
            given += near[j].fineGiven ? 1 : 0;
        }
    }
    return findings;
}

struct PictureEndsWatch::Held {
    HeldPicture first;
    HeldPicture last;
    int taken = 0; // whole pictures from the first key frame on
    bool keyFrameSeen = false;
};

PictureEndsWatch::PictureEndsWatch() : m_held(std::make_unique<Held>()) {}
PictureEndsWatch::~PictureEndsWatch() = default;
PictureEndsWatch::PictureEndsWatch(PictureEndsWatch&&) noexcept = default;
PictureEndsWatch& PictureEndsWatch::operator=(PictureEndsWatch&&) noexcept = default;

void PictureEndsWatch::take(double seconds, const AVFrame& frame)
{
    Held& held = *m_held;
    // From each key frame on the pictures are those a read from it gives:
    // the last is the latest shown from the last one.
    if (frame.key_frame != 0) {
        held.keyFrameSeen = true;
        held.last.held = false;
    }
    const bool whole = frame.decode_error_flags == 0 && (frame.flags & AV_FRAME_FLAG_CORRUPT) == 0;
    if (!held.keyFrameSeen || !whole)
        return;
    if (held.taken < kFirstPictures && (!held.first.held || seconds < held.first.seconds))
        held.first.hold(seconds, frame);
    ++held.taken;
    if (!held.last.held || seconds >= held.last.seconds)
        held.last.hold(seconds, frame);
}

bool PictureEndsWatch::firstDecided() const
{
    return m_held->taken >= kFirstPictures;
}

std::optional<PictureFingerprint> PictureEndsWatch::first() const
{
    return m_held->first.fingerprint();
}

std::optional<PictureFingerprint> PictureEndsWatch::last() const
{
    return m_held->last.fingerprint();
}

std::string picturesEndsText(const PictureEnds& ends)
{
    std::string out = "{\"picture\":";
    out += ends.picture ? "true" : "false";
    if (ends.first) {
        out += ",\"first\":";
        appendFingerprint(out, *ends.first);
    }
    if (ends.last) {
        out += ",\"last\":";
        appendFingerprint(out, *ends.last);
    }
    out += '}';
    return out;
}

std::string fingerprintAnswerLine(uint64_t serial, const FingerprintFindings& findings)
{
    std::string out = "{\"serial\":" + std::to_string(serial) + ",\"fingerprints\":true,\"opened\":";
    out += findings.opened ? "true" : "false";
    out += ",\"identity\":\"" + plainJsonText(findings.identity) + "\",\"picture\":";
    out += findings.picture ? "true" : "false";
    if (!findings.chainError.empty())
        out += ",\"chainError\":\"" + plainJsonText(findings.chainError) + "\"";
    if (findings.first) {
        out += ",\"first\":";
        appendFingerprint(out, *findings.first);
    }
    if (findings.last) {
        out += ",\"last\":";
        appendFingerprint(out, *findings.last);
    }
    out += ",\"near\":";
    appendFingerprintLists(out, findings.near);
    const bool far = std::any_of(findings.far.begin(), findings.far.end(), [](const auto& f) { return !f.empty(); });
    if (far) {
        out += ",\"far\":";
        appendFingerprintLists(out, findings.far);
    }
    if (findings.subtitles)
        out += subtitleShowingsText(*findings.subtitles);
    out += '}';
    return out;
}

} // namespace kestrova::decoder
