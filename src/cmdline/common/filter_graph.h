#pragma once

// The filters of one kind of stream of a build (the picture's or the
// sound's) as a value: the nodes in the order ffmpeg runs them, each with
// its filter text and what it does to the stream that passes through it
// (its time, the count of its pictures, their order, its channels). The
// line's text (" -vf", " -af", " -filter_complex") is rendered from this
// value, and the plan's counts, rates and spans, the progress of the job and
// the source times the drawn texts show are read from the same value, so
// that what the line does and what the output is held to cannot part.
//
// A node that stands for something the build knows only later (the trim
// of the span ahead of a filter that needs it, the subtitle burnt in, the
// source's time at a drawn text) is a node of its own role, rendered once
// its values are known; no placeholder text is ever part of the rendered
// line.

#include <QString>

#include <optional>
#include <vector>

namespace kestrova {

// A drawtext timecode start that moves on by the build's seek (see
// source_time.h).
struct SourceTimecode {
    QString start;
    double rate = 25;
};

// What a node does to the stream that passes through it.
struct NodeEffect {
    // A second of what it gets lasts `timeScale` seconds after it (2 at
    // half speed); then every time moves by `timeShift` seconds. nullopt:
    // it retimes by what it does not tell (an expression of another form,
    // pictures stamped by their count).
    std::optional<double> timeScale = 1.0;
    double timeShift = 0;
    // A sound's samples: what it makes of their length (a tempo keeps the
    // pitch and shortens them; a Set Audio PTS moves their times and keeps
    // them all); nullopt where it does not tell.
    std::optional<double> sampleScale = 1.0;
    // The pictures: each it gets makes `picturesEach` (a frame for each
    // field: 2), of which one in every `keptOneIn` is kept (Framestep; 4
    // of 5 where one of every five is dropped: each 4, one in 5 kept);
    // `countUntold` where it makes a count of its own (a new rate, frames
    // dropped as alike), `lengthUntold` where it puts time in (Pad Frames).
    int picturesEach = 1;
    int keptOneIn = 1;
    // It makes pictures of its own at this rate a second (an interpolation
    // to a new rate): what came before counts none of them. Those that fall
    // within the last `rateEndFrames` of the source's frames it gets may be
    // left out (an interpolation that ends on the picture before the last).
    std::optional<double> makesRate = std::nullopt;
    int rateEndFrames = 1;
    bool countUntold = false;
    bool lengthUntold = false;
    // It turns the order round: the last it gets leaves first.
    bool reverses = false;
    // It takes its whole stream before it gives anything (a reversal): what
    // it gets must end where the span does, or it reads the source to its
    // end.
    bool takesWholeStream = false;
    // It cuts what it gets to this many seconds (of its own time after
    // it): the trim of a span.
    std::optional<double> cutsTo = std::nullopt;
    // The sound's channels it leaves (0: those it gets).
    int channels = 0;
    // It makes each picture of several of those it gets (a temporal
    // denoise, a deinterlace from the neighbouring fields, a
    // stabilisation, a deflicker): no one picture of the source and its
    // time gives the picture it writes.
    bool mixesPictures = false;
};

// What of the source's time a node's text shows.
enum class SourceTime {
    None,
    Pts,      // the pictures' times (drawtext's %{pts}): shown as the source's, whatever retimed them before
    Timecode, // a timecode counted from the first picture: started at the source's time of that picture
};

struct GraphNode {
    enum class Role {
        Filter,      // filter text, joined to the node before by ","
        Linked,      // text that brings its own link to what comes before ("[i3],movie=...;[i3][wm]overlay")
        Labelled,    // the nodes before closed into a graph that ends in the label `text` (";" after it)
        SpanCut,     // the span cut out ahead of a node that takes its whole stream
        PictureBurn, // a picture subtitle laid on the pictures
        TextBurn,    // a text subtitle rendered on the pictures
        Pack,        // two views packed into one picture (FramePack): the nodes before it make each view
    };
    Role role = Role::Filter;
    QString text;
    NodeEffect effect = {};
    SourceTime sourceTime = SourceTime::None;
    // Pack: each view's own step after the nodes before, and the packing.
    QString viewStep = {};
    QString packing = {};
};

// A picture subtitle burnt in: the stream the overlay reads it from
// ("[0:s:1]") and its number, and, where the user asks for it, the size it
// is scaled to first ("160:120", the pictures' at the place it is laid on;
// empty where the build cannot tell it: it is scaled to theirs as they
// come).
struct PictureBurn {
    QString subtitle;
    int stream = -1; // the source's subtitle stream, by its number among them ("[0:s:1]": 1)
    bool scaled = false;
    QString scaledSize;
};

// Where the graph's times stand in the source: the source's time of the
// graph's time 0 (the seek before the input), the span of the source the
// graph keeps (from `spanStart`, `seconds` long; nullopt where it is not
// known) and one picture's length there.
struct SourceClock {
    double seek = 0;
    double spanStart = 0;
    std::optional<double> seconds;
    double pictureSeconds = 0.04;
    std::vector<SourceTimecode> timecodes = {};
};

// A time of a node's input as the source's: source = scale * t + offset.
struct SourceTimeMap {
    double scale = 1;
    double offset = 0;
};

// The source's times of the first and the last picture a graph writes
// (the last before the first where the graph reverses their order).
struct EndPictureTimes {
    double first = 0;
    double last = 0;
};

class FilterGraph {
public:
    std::vector<GraphNode> nodes;
    // A label by which the first node reads the graph's input (a watermark
    // overlay heading the chain); the input's own label takes its place
    // where the chain becomes a graph.
    QString inputLabel;
    std::optional<PictureBurn> pictureBurn;
    QString textBurn; // the subtitles filter of a text subtitle burnt in

    bool empty() const { return nodes.empty(); }
    GraphNode& add(GraphNode node);
    GraphNode& addFilter(const QString& text, NodeEffect effect = {});
    // The last node; nullptr for none.
    GraphNode* last() { return nodes.empty() ? nullptr : &nodes.back(); }

    // The text of the graph: a chain for " -vf" or " -af", or a graph for
    // " -filter_complex" (isGraph). The nodes that show the source's time
    // show it as `clock` tells, the text burn reads its cues at that time;
    // without a clock their texts keep the source-time tokens of
    // source_time.h.
    QString text(const std::optional<SourceClock>& clock = std::nullopt) const;
    // The rendered text is a graph that reads its inputs by label; without
    // `withBurns`, whether it is one without the subtitles burnt in.
    bool isGraph(bool withBurns = true) const;

    // What a second of the source's stream lasts after the graph; nullopt
    // where a node does not tell.
    std::optional<double> timeScale() const;
    std::optional<double> sampleScale() const;
    // A node puts time in of its own (pictures added).
    bool lengthUntold() const;
    // The pictures the graph makes of each of the source's, as a fraction
    // `each` / `oneIn`, or, where a node makes pictures at a rate of its
    // own, that rate at the graph's end (`rate`, pictures a second of its
    // time: each of the count is then 1, and those within the source's
    // last `rateEndFrames` frames may be left out); nullopt where a node
    // makes a count it does not tell.
    struct PictureCount {
        int each = 1;
        int oneIn = 1;
        std::optional<double> rate = std::nullopt;
        int rateEndFrames = 1;
    };
    std::optional<PictureCount> pictureCount() const;
    // The pictures a second at the graph's end of a source of `sourceRate`:
    // the rate a node makes, or the source's by the count and the speed;
    // nullopt where a node does not tell them.
    std::optional<double> pictureRate(double sourceRate) const;
    // The graph turns the order round (an odd number of reversals).
    bool reverses() const;
    // A node takes its whole stream before it gives anything (a reversal).
    bool takesWholeStream() const;
    // The sound's channels the graph leaves (0: the source's).
    int channels() const;
    // The seconds of what the graph's end gets, where a node cuts the
    // stream to a length (the trim of a span) and every node after it
    // tells its time; nullopt otherwise.
    std::optional<double> cutLength() const;

    // The source time of a time at the input of node `node` (nodes.size():
    // at the graph's end) under `clock`; nullopt where a node before it
    // retimes by what it does not tell.
    std::optional<SourceTimeMap> sourceTimeAt(size_t node, const SourceClock& clock) const;

    // The source's times of the first and last picture the graph writes of
    // the span `clock` names (its pictures `pictureSeconds` apart); nullopt
    // where the graph makes pictures of its own or does not tell their
    // times, or the span's length is not known.
    std::optional<EndPictureTimes> endPictureTimes(const SourceClock& clock) const;
};

} // namespace kestrova
