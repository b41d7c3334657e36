#include "decoder/picture_graph.h"

#include "decoder/av_handles.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/error.h>
#include <libavutil/mathematics.h>
#include <libavutil/pixdesc.h>
}

#include <cmath>
#include <cstdio>
#include <string>
#include <type_traits>

#include <dlfcn.h>

namespace kestrova::decoder {

namespace {

// libavfilter, loaded the first time a chain is set up: most of the
// decoder's requests run none, and the library and what it links weigh
// more on each decoder's start than the rest of the libraries together.
struct FilterLibrary {
    decltype(&avfilter_graph_alloc) graphAlloc = nullptr;
    decltype(&avfilter_graph_free) graphFree = nullptr;
    decltype(&avfilter_graph_create_filter) createFilter = nullptr;
    decltype(&avfilter_get_by_name) byName = nullptr;
    decltype(&avfilter_inout_free) inOutFree = nullptr;
    decltype(&avfilter_graph_parse2) parse = nullptr;
    decltype(&avfilter_link) link = nullptr;
    decltype(&avfilter_graph_config) config = nullptr;
    decltype(&av_buffersink_get_time_base) sinkTimeBase = nullptr;
    decltype(&av_buffersink_get_frame) sinkFrame = nullptr;
    decltype(&av_buffersrc_add_frame_flags) addFrame = nullptr;
    std::string error; // why it could not be loaded; empty once it is

    FilterLibrary()
    {
        // The very version the decoder was built against.
        void* library = ::dlopen("libavfilter.so." AV_STRINGIFY(LIBAVFILTER_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* why = ::dlerror();
            error = why ? why : "libavfilter cannot be loaded";
            return;
        }
        const auto find = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
            if (!function && error.empty())
                error = std::string("libavfilter has no ") + name;
        };
        find(graphAlloc, "avfilter_graph_alloc");
        find(graphFree, "avfilter_graph_free");
        find(createFilter, "avfilter_graph_create_filter");
        find(byName, "avfilter_get_by_name");
        find(inOutFree, "avfilter_inout_free");
        find(parse, "avfilter_graph_parse2");
        find(link, "avfilter_link");
        find(config, "avfilter_graph_config");
        find(sinkTimeBase, "av_buffersink_get_time_base");
        find(sinkFrame, "av_buffersink_get_frame");
        find(addFrame, "av_buffersrc_add_frame_flags");
    }
};

// The library, loaded once (and kept: the decoder runs chains for its
// whole life).
const FilterLibrary& filters()
{
    static const FilterLibrary library;
    return library;
}

struct GraphFreer {
    void operator()(AVFilterGraph* graph) const { filters().graphFree(&graph); }
};
struct InOutFreer {
    void operator()(AVFilterInOut* inOut) const { filters().inOutFree(&inOut); }
};

std::string avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

} // namespace

struct PictureGraph::Held {
    std::unique_ptr<AVFilterGraph, GraphFreer> graph;
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    FrameHandle given{av_frame_alloc()};
    FrameHandle taken{av_frame_alloc()};
    bool failed = false;
    // What the chain was set up for.
    int width = 0;
    int height = 0;
    int format = -1;
};

PictureGraph::PictureGraph(PictureChain chain, PictureClock clock) : m_chain(std::move(chain)), m_clock(clock)
{
    if (m_clock.timeBaseNum <= 0 || m_clock.timeBaseDen <= 0)
        m_clock = PictureClock{1, 1000000, 0, 0};
}

int64_t PictureGraph::timestampOf(double seconds) const
{
    return std::llround(seconds * m_clock.timeBaseDen / m_clock.timeBaseNum) + m_clock.startTimestamp;
}

double PictureGraph::secondsOf(int64_t at) const
{
    return double(at - m_clock.startTimestamp) * av_q2d(AVRational{m_clock.timeBaseNum, m_clock.timeBaseDen});
}

int64_t PictureGraph::graphOffset() const
{
    return av_rescale_q(-(m_clock.startMicroseconds + m_chain.seekMicroseconds), AV_TIME_BASE_Q,
                        AVRational{m_clock.timeBaseNum, m_clock.timeBaseDen});
}
PictureGraph::~PictureGraph() = default;

void PictureGraph::reset()
{
    m_held.reset();
}

bool PictureGraph::setUp(const AVFrame& frame)
{
    m_held = std::make_unique<Held>();
    Held& held = *m_held;
    held.width = frame.width;
    held.height = frame.height;
    held.format = frame.format;
    const FilterLibrary& library = filters();
    if (!library.error.empty()) {
        m_error = "the filters cannot be loaded: " + library.error;
        return false;
    }
    held.graph.reset(library.graphAlloc());
    if (!held.graph || !held.given || !held.taken) {
        m_error = "no memory for the filters";
        return false;
    }
    // One thread: the chain runs on a few pictures, beside the encodes.
    held.graph->nb_threads = 1;
    const AVRational sar = frame.sample_aspect_ratio.num > 0 ? frame.sample_aspect_ratio : AVRational{1, 1};
    char args[256];
    std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d", frame.width,
                  frame.height, frame.format, m_clock.timeBaseNum, m_clock.timeBaseDen, sar.num, sar.den);
    int result = library.createFilter(&held.source, library.byName("buffer"), "in", args, nullptr, held.graph.get());
    if (result >= 0)
        result =
            library.createFilter(&held.sink, library.byName("buffersink"), "out", nullptr, nullptr, held.graph.get());
    if (result < 0) {
        m_error = "the filters' ends cannot be made: " + avError(result);
        return false;
    }
    // As ffmpeg links a "-vf" graph: its one open input, by whatever label
    // it is read (an overlay's main picture), gets the pictures, and its one
    // open output gives them back; the sources within it (a logo's movie)
    // feed the rest. A graph that reads the one stream at several places
    // (its sharp picture laid on a blurred one of itself) gets it at each,
    // as ffmpeg gives a stream read twice to both.
    AVFilterInOut* opened = nullptr;
    AVFilterInOut* left = nullptr;
    const std::string text = m_chain.text.empty() ? std::string("null") : m_chain.text;
    result = library.parse(held.graph.get(), text.c_str(), &opened, &left);
    std::unique_ptr<AVFilterInOut, InOutFreer> inputs(opened);
    std::unique_ptr<AVFilterInOut, InOutFreer> outputs(left);
    unsigned reads = 0;
    for (const AVFilterInOut* input = inputs.get(); input; input = input->next) {
        const bool sameStream = input == inputs.get()
            || (input->name && inputs->name && std::string(input->name) == std::string(inputs->name));
        reads = sameStream ? reads + 1 : 0;
        if (!sameStream)
            break;
    }
    if (result >= 0 && (reads == 0 || !outputs || outputs->next)) {
        m_error = "the filters are not a graph of one input and one output";
        return false;
    }
    AVFilterContext* given = held.source;
    if (result >= 0 && reads > 1) {
        const std::string outputsArg = std::to_string(reads);
        result = library.createFilter(&given, library.byName("split"), "reads", outputsArg.c_str(), nullptr,
                                      held.graph.get());
        if (result >= 0)
            result = library.link(held.source, 0, given, 0);
    }
    unsigned pad = 0;
    for (const AVFilterInOut* input = inputs.get(); result >= 0 && input; input = input->next)
        result = library.link(given, pad++, input->filter_ctx, unsigned(input->pad_idx));
    if (result >= 0)
        result = library.link(outputs->filter_ctx, unsigned(outputs->pad_idx), held.sink, 0);
    if (result >= 0)
        result = library.config(held.graph.get(), nullptr);
    if (result < 0) {
        m_error = "the filters do not run: " + avError(result);
        return false;
    }
    return true;
}

bool PictureGraph::drain(const Take& take)
{
    Held& held = *m_held;
    const AVRational base = filters().sinkTimeBase(held.sink);
    bool more = true;
    while (filters().sinkFrame(held.sink, held.taken.get()) >= 0) {
        if (more && held.taken->pts != AV_NOPTS_VALUE) {
            const int64_t at = av_rescale_q(held.taken->pts, base, AVRational{m_clock.timeBaseNum, m_clock.timeBaseDen})
                - graphOffset();
            more = take(secondsOf(at), *held.taken);
        }
        av_frame_unref(held.taken.get());
    }
    return more;
}

bool PictureGraph::push(double seconds, const AVFrame& frame, const Take& take)
{
    // A picture of another size or format (a stream that changes them)
    // sets the chain up again, as ffmpeg does.
    if (m_held && !m_held->failed
        && (m_held->width != frame.width || m_held->height != frame.height || m_held->format != frame.format))
        m_held.reset();
    if (!m_held && !setUp(frame)) {
        if (m_held)
            m_held->failed = true;
        return false;
    }
    Held& held = *m_held;
    if (held.failed)
        return false;
    if (av_frame_ref(held.given.get(), &frame) < 0)
        return false;
    held.given->pts = timestampOf(seconds) + graphOffset();
    const int result = filters().addFrame(held.source, held.given.get(), AV_BUFFERSRC_FLAG_KEEP_REF);
    av_frame_unref(held.given.get());
    if (result < 0) {
        m_error = "the filters refuse a picture: " + avError(result);
        held.failed = true;
        return false;
    }
    return drain(take);
}

void PictureGraph::finish(const Take& take)
{
    if (!m_held || m_held->failed)
        return;
    if (filters().addFrame(m_held->source, nullptr, 0) >= 0)
        drain(take);
}

} // namespace kestrova::decoder
