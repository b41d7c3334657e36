#include "cmdline/common/filter_graph.h"

#include "batch/time_helpers.h"
#include "cmdline/common/filter_kinds.h"
#include "cmdline/common/source_time.h"
#include "cmdline/common/text_rules.h"

#include <cmath>

namespace kestrova {

using cmdtext::numText;

GraphNode& FilterGraph::add(GraphNode node)
{
    nodes.push_back(std::move(node));
    return nodes.back();
}

GraphNode& FilterGraph::addFilter(const QString& text, NodeEffect effect)
{
    GraphNode node;
    node.text = text;
    node.effect = effect;
    return add(std::move(node));
}

namespace {

// A graph's text as it is made, node by node.
struct Rendering {
    QString text;
    bool graph = false; // the text reads its inputs by label
};

// The text so far as the head of a graph: a chain reads the source's
// picture as [0:v] (a label its first filter read the input by takes that
// name).
QString asGraphHead(const Rendering& r, const QString& inputLabel)
{
    if (r.graph || r.text.isEmpty())
        return r.text;
    if (!inputLabel.isEmpty())
        return QString(r.text).replace(inputLabel, QStringLiteral("[0:v]"));
    return QLatin1String("[0:v]") + r.text;
}

// Seconds as the filters' expressions take them.
QString seconds(double value)
{
    return numText(RoundToDecimals(value, 1000000));
}

// "+3/TB", "-3/TB" of a time in seconds.
QString signedTime(double value)
{
    return (value < 0 ? QLatin1String("-") : QLatin1String("+")) + seconds(std::abs(value)) + QLatin1String("/TB");
}

// The burn's overlay ends with the pictures: a subtitle stream's last event
// lies past them (a Blu-ray subtitle's clear event is followed by one 2^32
// ms later), and an overlay that holds the subtitle's last picture on after
// its stream ends would write one more picture at that time.
const QLatin1String kBurnOverlay("overlay=eof_action=pass");

class Renderer {
public:
    Renderer(const FilterGraph& graph, const std::optional<SourceClock>& clock) : m_graph(graph), m_clock(clock) {}

    // The nodes [from, to) onto `r`; the burns left out unless `withBurns`.
    void render(size_t from, size_t to, bool withBurns, Rendering& r) const
    {
        for (size_t i = from; i < to; ++i)
            renderNode(i, withBurns, r);
    }

private:
    void renderNode(size_t i, bool withBurns, Rendering& r) const
    {
        const GraphNode& node = m_graph.nodes[i];
        switch (node.role) {
        case GraphNode::Role::Filter:
        case GraphNode::Role::SpanCut:
            if (const QString text = timedText(i); !text.isEmpty())
                appendFilterExpression(r.text, text);
            break;
        case GraphNode::Role::Linked:
            r.text += node.text;
            break;
        case GraphNode::Role::Labelled:
            if (!r.text.isEmpty())
                r.text = asGraphHead(r, m_graph.inputLabel) + node.text + QLatin1Char(';');
            r.graph = true;
            break;
        case GraphNode::Role::PictureBurn:
            if (withBurns && m_graph.pictureBurn)
                burn(*m_graph.pictureBurn, r);
            break;
        case GraphNode::Role::TextBurn:
            if (withBurns && !m_graph.textBurn.isEmpty()) {
                const std::optional<SourceTimeMap> map = m_clock ? m_graph.sourceTimeAt(i, *m_clock) : std::nullopt;
                appendFilterExpression(
                    r.text,
                    m_clock ? sourceTimeSubtitleFilter(m_graph.textBurn, map ? map->offset : m_clock->seek)
                            : m_graph.textBurn);
            }
            break;
        case GraphNode::Role::Pack:
            pack(i, node, r);
            break;
        }
    }

    // The picture subtitle laid on the pictures so far: they run into a
    // label of their own, which the overlay reads beside the subtitle.
    void burn(const PictureBurn& burn, Rendering& r) const
    {
        QString main = QStringLiteral("[0:v]");
        if (!r.text.isEmpty()) {
            r.text = asGraphHead(r, m_graph.inputLabel) + QLatin1String("[b];");
            main = QStringLiteral("[b]");
        }
        if (!burn.scaled)
            r.text += main + burn.subtitle + kBurnOverlay;
        else if (!burn.scaledSize.isEmpty())
            r.text += burn.subtitle + QLatin1String("scale=") + burn.scaledSize + QLatin1String("[sub];") + main
                + QLatin1String("[sub]") + kBurnOverlay;
        else
            r.text += burn.subtitle + main + QLatin1String("scale2ref[sub][video];[video][sub]") + kBurnOverlay;
        r.graph = true;
    }

    // Both views through the nodes before the packing, each from its own
    // input in one time base (framepack takes views of one only); the
    // subtitles burnt in belong to the source's view alone.
    void pack(size_t at, const GraphNode& node, Rendering& r) const
    {
        const auto view = [&](bool source) {
            Rendering v{QStringLiteral("settb=AVTB")};
            render(0, at, source, v);
            if (!node.viewStep.isEmpty())
                appendFilterExpression(v.text, node.viewStep);
            const QString input = source ? QStringLiteral("[0:v]") : QStringLiteral("[1:v]");
            return (v.graph ? v.text : input + v.text) + (source ? QLatin1String("[left]") : QLatin1String("[right]"));
        };
        r.text = view(true) + QLatin1Char(';') + view(false) + QLatin1String(";[left][right]") + node.packing;
        r.graph = true;
    }

    // A node's text with the source's time put in where it shows it: a
    // time that only moves on by the seek takes it in its text; a picture's
    // time that a filter before changed by its speed or order is shown
    // from the source's time given to the pictures for the node alone.
    QString timedText(size_t i) const
    {
        const GraphNode& node = m_graph.nodes[i];
        if (!m_clock || node.sourceTime == SourceTime::None)
            return node.text;
        const std::optional<SourceTimeMap> map = m_graph.sourceTimeAt(i, *m_clock);
        const std::vector<SourceTimecode>& timecodes = m_clock->timecodes;
        if (!map)
            return sourceTimeApplied(node.text, m_clock->seek, timecodes);
        if (node.sourceTime == SourceTime::Timecode || map->scale == 1.0)
            return sourceTimeApplied(node.text, map->offset, timecodes);
        const QString scale = seconds(map->scale);
        return QLatin1String("setpts=") + scale + QLatin1String("*PTS") + signedTime(map->offset) + QLatin1Char(',')
            + sourceTimeApplied(node.text, 0, timecodes) + QLatin1String(",setpts=(PTS") + signedTime(-map->offset)
            + QLatin1String(")/") + (map->scale < 0 ? QLatin1Char('(') + scale + QLatin1Char(')') : scale);
    }

    const FilterGraph& m_graph;
    const std::optional<SourceClock>& m_clock;
};

} // namespace

QString FilterGraph::text(const std::optional<SourceClock>& clock) const
{
    Rendering r;
    Renderer(*this, clock).render(0, nodes.size(), true, r);
    return r.text;
}

bool FilterGraph::isGraph(bool withBurns) const
{
    Rendering r;
    Renderer(*this, std::nullopt).render(0, nodes.size(), withBurns, r);
    return r.graph;
}

std::optional<double> FilterGraph::timeScale() const
{
    double scale = 1;
    for (const GraphNode& node : nodes) {
        if (!node.effect.timeScale)
            return std::nullopt;
        scale *= *node.effect.timeScale;
    }
    return scale;
}

std::optional<double> FilterGraph::sampleScale() const
{
    double scale = 1;
    for (const GraphNode& node : nodes) {
        if (!node.effect.sampleScale)
            return std::nullopt;
        scale *= *node.effect.sampleScale;
    }
    return scale;
}

bool FilterGraph::lengthUntold() const
{
    for (const GraphNode& node : nodes)
        if (node.effect.lengthUntold)
            return true;
    return false;
}

std::optional<FilterGraph::PictureCount> FilterGraph::pictureCount() const
{
    PictureCount count;
    for (const GraphNode& node : nodes) {
        if (node.effect.countUntold)
            return std::nullopt;
        if (node.effect.makesRate) {
            if (!(*node.effect.makesRate > 0))
                return std::nullopt;
            count = PictureCount{1, 1, node.effect.makesRate, std::max(1, node.effect.rateEndFrames)};
            continue;
        }
        const int each = std::max(1, node.effect.picturesEach);
        const int oneIn = std::max(1, node.effect.keptOneIn);
        if (count.rate) {
            // A rate made before: the node's speed and count change it.
            if (!node.effect.timeScale || !(*node.effect.timeScale > 0))
                return std::nullopt;
            *count.rate = *count.rate * each / oneIn / *node.effect.timeScale;
            continue;
        }
        count.each = int(std::min<qint64>(qint64(count.each) * each, 1000000));
        count.oneIn = int(std::min<qint64>(qint64(count.oneIn) * oneIn, 1000000));
    }
    return count;
}

std::optional<double> FilterGraph::pictureRate(double sourceRate) const
{
    const std::optional<PictureCount> count = pictureCount();
    if (!count)
        return std::nullopt;
    if (count->rate)
        return count->rate;
    const std::optional<double> scale = timeScale();
    if (!scale || !(*scale > 0) || !(sourceRate > 0))
        return std::nullopt;
    return sourceRate * count->each / count->oneIn / *scale;
}

bool FilterGraph::reverses() const
{
    bool reversed = false;
    for (const GraphNode& node : nodes)
        reversed = reversed != node.effect.reverses;
    return reversed;
}

bool FilterGraph::takesWholeStream() const
{
    for (const GraphNode& node : nodes)
        if (node.effect.takesWholeStream)
            return true;
    return false;
}

int FilterGraph::channels() const
{
    int channels = 0;
    for (const GraphNode& node : nodes)
        if (node.effect.channels > 0)
            channels = node.effect.channels;
    return channels;
}

std::optional<double> FilterGraph::cutLength() const
{
    std::optional<double> length;
    for (const GraphNode& node : nodes) {
        if (length && node.effect.timeScale)
            *length *= *node.effect.timeScale;
        else if (!node.effect.timeScale)
            length = std::nullopt;
        if (node.effect.cutsTo)
            length = node.effect.cutsTo;
    }
    return length;
}

std::optional<SourceTimeMap> FilterGraph::sourceTimeAt(size_t node, const SourceClock& clock) const
{
    SourceTimeMap map{1, clock.seek};
    // The length of what the nodes get so far, in their own time, and what
    // a second of the graph's input lasts there.
    std::optional<double> length = clock.seconds;
    double scaled = 1;
    for (size_t i = 0; i < node && i < nodes.size(); ++i) {
        const NodeEffect& effect = nodes[i].effect;
        if (!effect.timeScale || !(*effect.timeScale > 0))
            return std::nullopt;
        if (effect.reverses) {
            // The pictures leave at the times they came in, the last first:
            // the picture at t is the one that came at the last one's time
            // less t.
            if (!length)
                return std::nullopt;
            const double turn = *length - clock.pictureSeconds * scaled;
            map = {-map.scale, map.offset + map.scale * turn};
        }
        const double scale = *effect.timeScale;
        map = {map.scale / scale, map.offset - map.scale * effect.timeShift / scale};
        scaled *= scale;
        if (length)
            *length *= scale;
        if (effect.cutsTo)
            length = effect.cutsTo;
    }
    return map;
}

std::optional<EndPictureTimes> FilterGraph::endPictureTimes(const SourceClock& clock) const
{
    const std::optional<PictureCount> count = pictureCount();
    if (!count || count->rate || !timeScale() || lengthUntold() || !clock.seconds || !(clock.pictureSeconds > 0))
        return std::nullopt;
    // The span's pictures, of which one in every few is kept from the first.
    const auto pictures = qint64(std::llround(*clock.seconds / clock.pictureSeconds));
    if (pictures < 1)
        return std::nullopt;
    const qint64 lastKept = (pictures - 1) / count->oneIn * count->oneIn;
    EndPictureTimes ends{clock.spanStart, clock.spanStart + double(lastKept) * clock.pictureSeconds};
    if (reverses())
        std::swap(ends.first, ends.last);
    return ends;
}

} // namespace kestrova
