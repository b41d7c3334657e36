#pragma once

// What a source holds, stream by stream, read once at its import: each
// stream's kind, codec, rate, channels, layout and bits as the probe
// reports them, and the times its packets give (the first picture
// stream's pictures and key frames, each sound's span and what its
// packets hold), which the plan of its outputs and their check read in
// place of the probe's listing text and the headers' rates and lengths.
// An item that was not imported (one read back from a batch file) has its
// facts made from its listing (rules/source_streams.h), without the
// packets' times.

#include <QString>

#include <optional>
#include <vector>

namespace kestrova {

struct SourceStream {
    enum class Kind { Picture, Sound, Subtitle, Data, Other };
    Kind kind = Kind::Other;
    QString specifier; // "0:1", as the listing's map names it; empty where it names none
    int index = -1;    // the stream's number in its input ("#0:1" gives 1); -1 for none
    QString codec;     // by ffmpeg's name ("vp9", "aac"); empty for none
    // A picture's stated frames a second, a sound's samples a second; 0
    // where the listing states none.
    double rate = 0;
    // A picture's base rate, as ffmpeg guesses it from its times (the
    // listing's "tbr"); 0 where the listing states none. A stated rate
    // apart from it is an average over times that vary.
    double baseRate = 0;
    int channels = 0;   // a sound's, where its layout is one ffmpeg counts
    QString layout;     // a sound's, as the listing names it ("stereo", "5.1(side)")
    int bits = 0;       // a sound's bits a sample, where the listing tells them
    bool cover = false; // a picture the file keeps as its cover ("(attached pic)")

    // Read from the packets (SourceFacts::packetsRead), on the source's
    // time line from its start time, as ffmpeg plays it, in seconds. The
    // first picture stream's pictures, each once, in the order shown, and
    // its key frames' (all of them where allKeys).
    std::vector<double> pictureTimes;
    std::vector<double> keyTimes;
    bool allKeys = false;
    // The tick those times were stamped in (the stream's time base), in
    // seconds; 0 unread.
    double pictureTick = 0;
    // Those times step back where the pictures are shown in turn.
    bool stepsBack = false;
    // Its edit list drops a picture after the first one it shows: it cuts
    // the media after its start (a phone's or an editor's cut of its middle
    // or its end). ffmpeg's copy of such a file keeps the dropped pictures
    // and sound.
    bool editListCuts = false;
    // A sound's first packet's start and last one's end, and what its
    // packets' own lengths add up to (less than its span where the stamps
    // leave gaps or restart).
    std::optional<double> soundFrom;
    std::optional<double> soundTo;
    std::optional<double> soundHeld;

    bool isPicture() const { return kind == Kind::Picture; }
    bool isSound() const { return kind == Kind::Sound; }
    // The time of the last key frame shown at or before `seconds` (the
    // last picture's at or before it where each is a key frame); nullopt
    // where the packets were not read or none lies there.
    std::optional<double> keyFrameAtOrBefore(double seconds) const
    {
        const std::vector<double>& keys = allKeys ? pictureTimes : keyTimes;
        std::optional<double> found;
        for (const double at : keys) {
            if (at > seconds + 1e-6)
                break;
            found = at;
        }
        return found;
    }
};

struct SourceFacts {
    std::vector<SourceStream> streams; // in the order the file numbers them
    // The packets of the file were read at the import, of the file this
    // identity names ("<device>:<inode>:<size>:<seconds>.<nanoseconds>",
    // platform::FileIdentity::text()).
    bool packetsRead = false;
    QString packetsOf;
    // Where the file's own clock stands at the start of its time line, as
    // its listing's Duration line tells it ("start: 1.400000", a transport
    // stream's as a recorder writes it): the times above count from it, a
    // line that keeps the source's timestamps from that clock's 0. Nullopt
    // where the listing told none (an item read back from a batch file).
    std::optional<double> clockStart;

    // The first picture stream; null where there is none.
    const SourceStream* picture() const
    {
        for (const SourceStream& stream : streams) {
            if (stream.isPicture())
                return &stream;
        }
        return nullptr;
    }
    // The stream the file numbers `index`; null where there is none.
    const SourceStream* stream(int index) const
    {
        for (const SourceStream& stream : streams) {
            if (stream.index == index)
                return &stream;
        }
        return nullptr;
    }
    // The first picture the file keeps as its cover; null where there is
    // none.
    const SourceStream* cover() const
    {
        for (const SourceStream& stream : streams) {
            if (stream.isPicture() && stream.cover)
                return &stream;
        }
        return nullptr;
    }
    // The streams of one kind, in order.
    std::vector<const SourceStream*> ofKind(SourceStream::Kind kind) const
    {
        std::vector<const SourceStream*> found;
        for (const SourceStream& stream : streams) {
            if (stream.kind == kind)
                found.push_back(&stream);
        }
        return found;
    }
};

} // namespace kestrova
