#pragma once

// The span of the source a trim keeps (the trimming window's, a selected
// chapter's, a Time Cutter's), and how the line reaches its first picture.
//
// ffmpeg's seek before the input is exact where the container indexes its
// keyframes (MP4, Matroska, AVI, FLV): it starts the decoder at the
// keyframe before the span and drops what lies ahead of it. An MPEG
// transport or program stream has no index: the seek lands on any packet
// before the span's start, and the pictures after it cannot be decoded
// until the next keyframe comes (up to 10 s later with libx264's default
// interval): the span loses its first pictures, or a short one all of
// them. For these sources the line seeks to a point well before the span
// (the lead), decodes from there, and cuts the rest after decoding: the
// video and audio filter chains start with the cut, so that their filters
// see the span's pictures and sound from its start at 0 as after an exact
// seek, and end by giving the lead back to the timestamps, which the
// output's own seek then takes off every stream, filtered or copied.

#include "cmdline/common/command_line_build.h"
#include "records/records_fwd.h"

#include <QString>

#include <optional>

namespace kestrova {

// Seconds as "hh:mm:ss", the fraction dropped (at least two digits a field).
QString SecondsToTimeText(double seconds);

// What the trim of the item writes: the seek (" -ss " and a time) and the
// duration (" -t " and a time), each empty where the trim sets none, and
// the seconds they write; with a selected chapter also the chapter's start
// and length, which the item takes as its trimming texts.
struct TrimmingTexts {
    bool trims = false; // the chapter or the trimming window sets the span
    QString seekPiece;
    QString durationPiece;
    std::optional<double> start;  // the seconds of seekPiece
    std::optional<double> length; // the seconds of durationPiece
    bool fromChapter = false;
    QString chapterStart;  // EncodeTrimmingStart of the chapter
    QString chapterLength; // EncodeTrimmingLength of the chapter
};
TrimmingTexts trimmingTexts(const BatchItem& item);

// The source is a container whose seek before the input lands on any
// packet, not on a keyframe: MPEG transport and program streams, by the
// source's extension.
bool seeksOnlyToPackets(const BatchItem& item);
// Of those, a program stream (a DVD's VOB, a recorder's MPG), by the
// source's extension.
bool isProgramStream(const BatchItem& item);

// After a seek into a program stream, ffmpeg reads the packet after the
// key frame's with the key frame's own time as its decoding time, takes
// that for a break in the clock and moves the input's clock by it: every
// picture of the span stands 20 ms from where the seek puts it, and a
// typed rate's ticks show the picture before. A span decoded from a seek
// into one reads the stream with its decoding times ignored (ffmpeg makes
// them from the pictures' own), which keeps the clock where the seek puts
// it.
bool readsProgramStreamWithoutItsDecodingTimes(const BatchItem& item);

// The time in the source the line's key frame lies at or before, where it
// starts at one: the span's start where a copy of the picture starts at
// one (copiedTrimStart) or a transport stream's span is decoded from one
// (the source seeksOnlyToPackets and the span starts after the source's
// start); a program stream's decoded span is read from a key frame a
// second before it (kProgramStreamSoundSettles); nullopt otherwise.
// CommandLineBuildError for a Time Cutter that leaves nothing.
std::optional<double> keyFrameSeekStart(const BatchItem& item);

// After a seek into a program stream, ffmpeg stamps the sound frames it
// reads before the next packet that carries a time by counting from the
// frame the seek cut into, one frame early, and gives the frame of that
// packet the same stamp again: every decoded trim would hold a frame of
// sound too many, its first frames shifted. Within 0.7 s each stream has
// a packet that carries its time; a decoded span is read from a key frame
// at least this far ahead, and the graphs cut the unsettled sound off with
// the lead.
inline constexpr double kProgramStreamSoundSettles = 1.0;

// A copy of the picture cut by a trim starts at the key frame before the
// span, unless its container cuts it by an edit list (MP4, MOV, 3GP, M4V)
// and its source's seek lands on its key frames: the span's start where
// the item copies a picture so (a trim that starts after the source's
// start; a transport or program stream in every container, as it is
// seeked to its key frame); nullopt otherwise.
std::optional<double> copiedTrimStart(const BatchItem& item);

// Where such a copy starts: the time the key frame before the span is
// shown at, where the source's packets were read for it (key_frame_lookup.h)
// and it lies before the span; nullopt otherwise.
std::optional<double> copiedKeyFrameAt(const BatchItem& item);

// A copy of the picture cut by a trim that ends before the source does:
// the span's end in the source's seconds; nullopt otherwise. ffmpeg's copy
// ends at the first packet decoded at or after it, which may leave out
// pictures shown before it and take in some shown after it (coded out of
// their order): the source's packets are read for where the copy really
// ends (key_frame_lookup.h), and its length runs on to that. nullopt for a
// Time Cutter that leaves nothing too (the build refuses it).
std::optional<double> copiedTrimEnd(const BatchItem& item);

struct SpanLead {
    double inputSeek = 0;                        // where the input is seeked to (0: it is not)
    bool fromKeyFrame = false;                   // the seek lands on the key frame the span is decoded from
    double lead = 0;                             // the seconds decoded ahead of the span's start
    double start = 0;                            // the span's start in the source
    std::optional<double> length = std::nullopt; // the span's length, where it ends before the source does
    // Where the line keeps the source's timestamps (-copyts): the span's
    // start as those stamp it, from the file's start time (which the key
    // frame's lookup read; 0 where it found none). The graphs then cut the
    // span at its own times, which the output keeps: no output seek takes
    // a lead off them.
    std::optional<double> keptStart = std::nullopt;
};

// The line keeps the source's timestamps: "Copy Timestamp" (a preview
// leaves it out), or -copyts among the user's own decode or encode
// options.
bool keepsSourceTimestamps(const CommandLineBuild& build);
// The same of an item, before its line is built: "Copy Timestamp" where
// the container keeps timestamps (dropsCopiedTimestamps), or the user's
// own -copyts.
bool itemKeepsSourceTimestamps(const BatchItem& item);
// -copyts among the user's own decode or encode options.
bool ownOptionsCopyTimestamps(const BatchItem& item);
// "Copy Timestamp" is left out of the line: the container keeps no
// timestamps of its own, each stream played from the file's start (AVI,
// DV, MXF, GXF, RealMedia; sound_offset.h). The source's would put the
// span that far after the file's start, filled with silence and repeated
// pictures.
bool dropsCopiedTimestamps(const BatchItem& item);

// The lead of the build's trim: for an encode of a source that seeksOnlyToPackets
// and a span that starts after the source's start; nullopt otherwise
// (the line then seeks the input to the span's start). The seek is to
// where the key frame before the span is decoded, once its source's
// packets were read for it; else the lead is a minute, or 500 pictures at
// the source's rate where they last longer: twice libx264's and libx265's
// default keyframe interval.
std::optional<SpanLead> spanLead(const CommandLineBuild& build);

// The nodes that cut the span out at the head of a graph of the picture
// (sound false) or the sound, and that give the lead back at its end
// (none where the line keeps the source's timestamps: spanTailWritten).
GraphNode spanHeadNode(const SpanLead& lead, bool sound);
GraphNode spanTailNode(const SpanLead& lead, bool sound);
bool spanTailWritten(const SpanLead& lead);

// The span the item's trim writes (a chapter's or the trimming window's,
// else the last Time Cutter's): its start and length in the source's
// seconds, each nullopt where the trim sets none.
struct WrittenSpan {
    std::optional<double> start;
    std::optional<double> length;
};
WrittenSpan writtenSpan(const BatchItem& item);

// The node that ends a span of `seconds` seeked to before the input, where
// a filter after it takes its whole stream (a reversal would otherwise
// read the source to its end, and keep the end of the file in place of the
// span).
GraphNode spanEndNode(double seconds, bool sound);

} // namespace kestrova
