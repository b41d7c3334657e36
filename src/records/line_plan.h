#pragma once

// What a build of an item's lines made: the runs of its job, in order, the
// files they write, what its analysis passes need to know, and the texts
// the builder wrote of the output. The builder makes it from a copy of the
// item (the choices its encoders do not take mended in that copy), so that
// a build writes none of the item's records; the engine runs a copy of it,
// filling the analysis markers of its lines there, and the row, the side
// panel and the command-line editor read it.

#include "records/record_types.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <vector>

namespace kestrova {

// The automatic crop of the item's chain: the crop detection pass runs
// when `detect` is set and fills the line's crop marker with what it finds.
struct CropDetection {
    bool detect = false;
    qint64 squareType = 0; // 0: the picture made square before detecting
    qint64 mode = 0;       // 0: the box found; otherwise centred
    qint64 autoType = 0;
    qint64 modulus = 16;
    qint64 threshold = 36;
    qint64 reset = 0;
};

// What the lines write of the output's first video and audio streams, read
// from the options the build wrote: the row's summary shows these values.
// Where an option is written twice, the value ffmpeg applies (the last).
struct WrittenStreams {
    bool video = false;         // a video stream is written (a source without one writes none)
    QString videoCodec;         // the video record's codec as written ("H264"; a stored one mended)
    QString videoSize;          // "-s" ("1280x720"), else a disc target's size, else the filters'; empty: none set
    QString videoRate;          // "-r": "25", "30000/1001", or the filters' where they take it over ("50" for a
                                // picture of each field); empty: the frames keep their times
    QString madeRate;           // where no rate is written, the one the filters make of the source's where it
                                // is not the source's ("50" for a picture of each field at 25); else empty
    qint64 quality = -1;        // the constant quality written (-crf, -qp, -q:v, ...); -1 for none
    QString qualityOption;      // the option that writes it: "-crf", "-q:v", "-qp", ...
    QString videoBitrate;       // "-b:v" in kbit/s: "300"; empty when none is written or the encoder codes
                                // at a rate of its own (ProRes, DV, the lossless encoders)
    bool videoLossless = false; // the encoder keeps every picture as it gets it, and gets the source's bits
    int videoBitsCut = 0;       // where the encoder keeps every picture as it gets it but gets fewer bits of a
                                // sample than the source holds: those it gets (8 of a 10-bit source written
                                // yuv420p); else 0
    QString videoColourCut;     // where the encoder keeps every picture as it gets it but gets less of the
                                // colour than the source holds: the sampling it gets ("4:2:0" of a 4:4:4
                                // source written yuv420p); else empty
    QString videoAspect;        // "-aspect" as the codec options write it ("4:3"); empty where none is written or
                                // the filters set the shape
    bool videoCopied = false;   // the video is copied as it is stored (PassThru)
    QString videoPixelFormat;   // "-pix_fmt": "yuv420p"; empty when none is written
    QString cover;              // the source's cover kept as the output's own, copied: its codec and size
                                // ("MJPEG 300x300"); empty when none is kept
    bool audio = false;         // an audio stream is written
    QString audioCodec;         // the first audio record's codec as written ("PCM_S32LE"; a stored one mended)
    QString audioChannels;      // "-ac": "2", else the count the audio filters or a map of channels without a
                                // layout leave; empty for neither
    QString audioLayout;        // the layout the file holds as ffmpeg reads it back: "5.1(side)"; empty when
                                // it holds none ffmpeg names
    QString audioSampleRate;    // "-ar": "44100"; empty when none is written
    QString audioBitrate;       // "-ab", "-b:a" in kbit/s: "128"; empty when none is written
    int audioBitsCut = 0;       // where the first audio record's lossless encoder writes fewer bits of a
                                // sample than its source holds: those it writes (24 of a 32-bit WAV in
                                // FLAC); else 0
    QStringList dashRenditions; // a DASH job's pictures, each "1280x720 1500": size and kbit/s

    // The video filters set a size found only as the job runs (the crop it
    // detects): videoSize is empty.
    bool videoSizeUntold = false;
};

// The texts the builder wrote of what it made, one per part of the output.
struct LineStatusTexts {
    QString video;      // the video encoder and the values written
    QString audio;      // one "Audio : <codec> ..." line per stream
    QString subtitles;  // what is done with subtitles
    QString output;     // the output file, as the system writes paths
    QString outputFile; // the output file, as the program keeps paths
};

// What the plan writes of one stream of the output, as the check holds the
// file to it: made with the plan from the item's records and its source's
// probe, never read back from the line.
struct PlannedStream {
    enum class Kind { Picture, Sound, Subtitle };
    Kind kind = Kind::Picture;
    // The codec the file holds it as, by ffmpeg's name ("vp9", "aac"): the
    // source's own for a copy, the encoder's otherwise; empty where the
    // encoder's codec is not known here.
    QString codec;
    // How the item writes it, for the messages: "PassThru of VP9", "H264".
    QString writtenAs;
    bool copied = false;
    // Why a copy of it plays otherwise than its source, for what the
    // source's packets told at the import (an edit list that leaves out a
    // part of its middle, a sound whose rate changes midway): such a copy is
    // never the source as it plays. Empty for the others.
    QString copyPlaysOtherwise;
    // A copied sound whose input is seeked to a packet (a transport or
    // program stream trimmed): the seek may land inside a sound frame, whose
    // end the copy then holds as its first packet, which decoders refuse and
    // players skip.
    bool copyOpensInsideFrame = false;
    // How long the source sound plays where its frames change their rate
    // (its samples each at its frame's rate, read at the import), in
    // seconds: what an encode reads of it at one rate is no length of it.
    std::optional<double> sourcePlaysSeconds;
    // The source stream it comes from ("0:1" gives 1); -1 for a stream of
    // another input (an audio file of its own).
    int sourceStream = -1;
    int channels = 0; // a sound's channels; 0 where they are not told
    // A sound an Audio Merge joins of several, which ends with the
    // shortest of them: the source's other streams it joins beside
    // `sourceStream` (none where it joins outside files), and where the
    // shortest ends on the source's time line as the build read it (a
    // stream's end as the source's file states it; an outside file's
    // length, from its probe, after the span's start); nullopt where that
    // is not told.
    bool merged = false;
    std::vector<int> mergedWith;
    std::optional<double> mergedEnd;
    QString size; // a picture's "1280x720"; empty where it is not told
    // A picture made of the source's cover: one frame, held to no length.
    bool cover = false;
    // A subtitle of pictures (DVD, DVB, Blu-ray), else of text; held to its
    // events, not to a length.
    bool pictureSubtitle = false;

    // How many pictures a picture stream holds, as the line makes them:
    // each of its source's pictures in the span (one in every `pictureStep`
    // where the filters keep one of every few), as many as its length
    // holds at the fixed rate the line writes (`pictureRate`), or at the
    // rate the filters make pictures of their own at (an interpolation to a
    // new rate: each a picture of its own); untold where the filters make a
    // count they do not tell (frames dropped as alike, pictures put in).
    enum class Pictures { Untold, FromSource, AtRate, MadeAtRate };
    Pictures pictures = Pictures::Untold;
    double pictureRate = 0; // Pictures::AtRate, MadeAtRate: pictures a second
    // Pictures::MadeAtRate: the source's last frames within which the
    // filters may make none (an interpolation that ends on the picture
    // before the source's last: 2).
    int madeRateEndFrames = 1;
    int pictureStep = 1;  // Pictures::FromSource: one of every `pictureStep` kept
    int picturesEach = 1; // Pictures::FromSource: pictures made of each of the source's (a frame for each field)
    // The source picture's rate as its probe states it (pictures a second;
    // 0 where it states none or the rate varies), for the count of a trim's
    // span and the last pictures a step leaves out.
    double sourceRate = 0;
    // Where the source picture's own pictures lie on its time line, from
    // its first picture's time to the end of its last, as its packets give
    // them (a recording whose pictures were dropped, a picture that starts
    // after its sound); nullopt where they were not read, and the source's
    // file or its rate tells the span.
    std::optional<double> sourcePicturesFrom;
    std::optional<double> sourcePicturesTo;
    // How many of the source's pictures the trim's span holds, where their
    // times were read and do not follow the source's rate (pictures
    // dropped, a clock that steps); nullopt otherwise, or for no trim.
    std::optional<qint64> sourcePicturesInSpan;
    // Where a source sound's packets start on its time line, and what they
    // hold (their own lengths added up, in the order they play), as the
    // import read them: a joined MP3 of two rates holds all its frames
    // whatever its first header counts, a sound whose MP4 starts with an
    // empty edit starts there, one whose stamps restart plays all it
    // holds; nullopt where they were not read.
    std::optional<double> sourceSoundFrom;
    std::optional<double> sourceSoundHeld;
    // How much longer than its frame the last picture is shown, in seconds:
    // an animated GIF's final pause, which the picture's length holds.
    double lastPictureHeld = 0;
    // Which of the source's pictures a picture stream starts and ends
    // with, where the graph keeps them recognisable (`endsNamed`): their
    // times on the source's time line (the span's first picture and its
    // last, the other way round where the graph reverses them); nullopt
    // for the source's own last picture. Not named where a filter changes
    // the picture past comparison (the tests hold those), or where the
    // line does not tell where its pictures start (a copy's trim).
    bool endsNamed = false;
    std::optional<double> firstFromSource;
    std::optional<double> lastFromSource;
    // The output's pictures are the source's at its own size and shape,
    // or made of them by `pictureChain`, so that their fine fingerprints
    // tell each picture from its neighbour: the ends are then held to the
    // very pictures named.
    bool endsCellForCell = false;
    // The rate is made by the graph's own step, which shows at each tick the
    // last of the source's pictures at or before it: the ends are the very
    // pictures named, with no allowance for an output's sync that rounds.
    bool ticksPickExactly = false;
    // Where the container holds the picture no longer than the sound it
    // carries in each frame (DV), the rate's last tick may be cut with the
    // sound: the source's time of the tick before's picture, which the
    // last end may then be.
    std::optional<double> lastFromSourceIfCut;
    // The last end is held to the picture named (not a copy's, which ends
    // with the packets before the span's end, whichever pictures they show).
    bool lastEndNamed = true;
    // The line's own picture filters (the chain it writes after "-vf",
    // the source's turn ahead of it and the size it writes after it),
    // where they make each picture of one of the source's and its time:
    // the source's pictures named go through it before they are compared.
    // `chainSeek`: the source's time at the chain's time 0.
    std::optional<QString> pictureChain;
    double chainSeek = 0;
    // A picture subtitle of the source the line lays over the pictures, by
    // its number among the source's subtitle streams; `pictureChain` leaves
    // it out. Where it shows nothing the overlay leaves each picture as the
    // rest of the filters make it: an end it shows over is not compared.
    // nullopt where none is burnt in.
    std::optional<int> burntSubtitle;
    // Why the ends are not named, for the job's log ("its filter yadif
    // makes each picture of several of the source's"); empty where they
    // are, or where nothing need be said (a cover).
    QString endsUnnamedWhy;
};

// The part of its source a plan's output holds, at the item's speed: the
// trim's span (from `trimStart` seconds of the source, `trimLength` of it;
// nullopt: to its end) and what the filters make of a second of picture and
// of sound (2 at half speed; nullopt where they retime by what they do not
// tell): of the sound's time, and of its samples (a Set Audio PTS moves its
// times and keeps its samples).
struct PlannedOutput {
    QString file;
    QString container; // as the item names it: "MPEG TS"
    std::vector<PlannedStream> streams;
    double trimStart = 0;
    std::optional<double> trimLength;
    std::optional<double> pictureTimeScale = 1.0;
    std::optional<double> soundTimeScale = 1.0;
    std::optional<double> soundSampleScale = 1.0;
    // The container writes each sound only beside the pictures (MXF, DV):
    // a sound of the span ends with the picture, however far its source's
    // runs on.
    bool soundEndsWithPicture = false;
    // The line pads a late sound with silence from the picture's start,
    // where the container holds no offset of its own.
    bool leadInPadded = false;
    // The line seeks its source to the key frame its span is decoded from
    // (a transport or program stream trimmed): what the decoders say before
    // their first frame is that seek's landing ahead of the span.
    bool decodedFromKeyFrame = false;
    // The picture is a copy of a trim, which starts at the key frame
    // before the span in a file that keeps no edit list (the span's sound
    // lies that far after the picture's start, which the plan does not
    // know): no place of a sound beside it is held.
    bool copyFromKeyFrame = false;
    // Where the copied picture starts in the source, where the key frame
    // it starts at is known (the span's start where the line cuts every
    // stream there): it runs from there to the span's end.
    std::optional<double> copyStart;
    // The plan tells the span its lines cut and the speeds their filters
    // give it (the build made it); false for a line it does not describe
    // (one edited by hand), whose lengths nothing here tells.
    bool spanTold = false;
    // The line ends or retimes its output by what the span does not tell:
    // it ends with its shortest stream, or scales its input's timestamps.
    // No length of it is the span's.
    bool lengthOtherwise = false;
    // The line keeps the source's timestamps (-copyts): the time of
    // ffmpeg's status line is then no length.
    bool copiesTimestamps = false;
    // The source file whose packets the import read, by its identity
    // (platform::FileIdentity::text()); empty where none were read. The
    // spans and ends its streams take from them hold only that file.
    QString sourcePacketsOf;
    // The source's picture is decoded at its key frames only: it ends at
    // the last of them, and its length says nothing of damage.
    bool keyFramesOnly = false;
    // Each picture the line writes is one the source's decoder gave, read
    // at its own rate (no rate made by the filters, no frame selection or
    // field doubling): the frames the encode decoded tell how much picture
    // came out.
    bool framesCounted = true;

    bool judged() const { return !streams.empty(); }

    // What the streams took from the source's packets is let go (the
    // source changed since they were read): each stream is held to the
    // source's file as the check reads it, and no end is named.
    void forgetSourcePackets()
    {
        sourcePacketsOf.clear();
        for (PlannedStream& stream : streams) {
            stream.sourcePicturesFrom.reset();
            stream.sourcePicturesTo.reset();
            stream.sourcePicturesInSpan.reset();
            stream.sourceSoundFrom.reset();
            stream.sourceSoundHeld.reset();
            stream.endsNamed = false;
            stream.firstFromSource.reset();
            stream.lastFromSource.reset();
        }
    }

    // The time ffmpeg's status line runs up to as the output is written,
    // for a source of `sourceSeconds`: the span at the speed the filters
    // give it, the longer of the picture's and the sound's; nullopt where
    // the plan judges nothing, or the filters retime a stream by what they
    // do not tell.
    std::optional<double> writtenSeconds(double sourceSeconds) const
    {
        const double span = trimLength ? *trimLength : sourceSeconds - trimStart;
        if (!judged() || !(span > 0))
            return std::nullopt;
        std::optional<double> longest;
        for (const PlannedStream& stream : streams) {
            if (stream.kind == PlannedStream::Kind::Subtitle || stream.cover)
                continue;
            const std::optional<double> scale =
                stream.kind == PlannedStream::Kind::Picture ? pictureTimeScale : soundTimeScale;
            if (!scale)
                return std::nullopt;
            // A merge ends with its shortest input, which an outside file's
            // sound may lie past the source's end with, unless the span is cut.
            double own = stream.mergedEnd ? std::max(0.0, *stream.mergedEnd - trimStart) : span;
            if (trimLength)
                own = std::min(own, *trimLength);
            longest = std::max(longest.value_or(0.0), own * *scale);
        }
        return longest;
    }
};

struct LinePlan {
    // The preliminary passes of a multi-pass encode, in the order they run
    // ("-pass 1", then "-pass 3" of three passes); empty for one pass.
    QStringList passLines;
    // The run that writes the output: the last pass, or the one line of a
    // one-pass encode, a DASH job (every rendition's and the audio's
    // outputs) or an image sequence; a disc job's line without its input.
    QString encodeLine;
    // The output files the build reserved (created empty), in order: the
    // item's output, then a preview's.
    QStringList reservedOutputs;
    // A DASH job's separate files: every rendition's, then the audio's.
    QStringList dashOutputFiles;
    CropDetection crop;
    // The trimming the lines cut to, as "HH:MM:SS": the item's own, or
    // what a chapter choice or a time cutter made of it.
    QString trimmingStart;
    QString trimmingLength;
    // The lines burn subtitles with fonts from a configuration of their own.
    bool needsFontconfigPath = false;
    LineStatusTexts status;
    WrittenStreams written;
    // What of the source the output leaves out, as the row and the job's
    // log tell it: "Not kept: 39 audio, transparency"; empty when the
    // output keeps it all.
    QString notKept;
    // The notes of what the lines write otherwise than the settings say:
    // the stored choices written as their mends, a disc target's size over
    // a Scale filter's.
    QStringList mendNotes;
    // What the output's streams are to hold, for the check of the job.
    PlannedOutput planned;

    bool built() const { return !encodeLine.isEmpty() || !passLines.isEmpty(); }
    // Every run of the job in order, the encode last.
    QStringList runs() const
    {
        QStringList all = passLines;
        all.append(encodeLine);
        return all;
    }
};

// The plan an item's last build made. Runtime state of the item, as its
// serial is: a copy of an item has no plan until it is built, and
// assigning one item to another keeps the target's.
class ItemLinePlan : public LinePlan {
public:
    ItemLinePlan() = default;
    // A copy starts with no plan of its own, so the base is made empty on purpose.
    ItemLinePlan(const ItemLinePlan&) : LinePlan() {} // NOLINT(bugprone-copy-constructor-init)
    ItemLinePlan& operator=(const ItemLinePlan&) { return *this; }

    void set(LinePlan plan) { static_cast<LinePlan&>(*this) = std::move(plan); }
    void clear() { set(LinePlan()); }
};

} // namespace kestrova
