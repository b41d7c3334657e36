#pragma once

// One build of an item's ffmpeg lines: the item, the request (the mode and
// what its window handed over, build_request.h) and the pieces
// that the part builders (video, stream mapping, audio, general, advanced,
// metadata, container, subtitles, audio and video filters, trimming) hand
// to each other. The assembler makes one for each build and passes it to
// every part builder; the video codec builder writes the size and aspect it
// chose, the filter builders take them over, the advanced builder asks
// whether the rate was a quality value, the subtitle overlay scales to the
// size. A build starts from empty pieces, so nothing of one item reaches
// another item's line.
//
// Every text piece is empty or holds whole options, each preceded by one
// blank, so that pieces join by plain concatenation. The exceptions:
// HardburnSubtitleFilter, PictureFitFilter and FrameRateFilter hold
// elements of a video filter chain, SourceChannelsFilter and
// SoundPacketFilter ones of the audio chain, and FramePackSecondInput holds
// a bare file path. The filters themselves are values (VideoGraph,
// SoundGraph: filter_graph.h), which the line's text, the plan and the
// progress are all read from.

#include "cmdline/common/build_request.h"
#include "cmdline/common/filter_graph.h"
#include "records/records_fwd.h"
#include "rules/picture_size.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kestrova {

struct CommandLineBuild {
    explicit CommandLineBuild(const BatchItemPtr& buildHandle, BuildRequest buildRequest = {})
        : handle(buildHandle), item(requireObject(buildHandle, "null batch item")), request(std::move(buildRequest))
    {}
    // A build on `work`, the assembler's copy of the item `buildHandle`.
    CommandLineBuild(const BatchItemPtr& buildHandle, BatchItem& work, BuildRequest buildRequest)
        : handle(buildHandle), item(work), request(std::move(buildRequest))
    {}

    BatchItemPtr handle;  // the item whose lines are built
    BatchItem& item;      // the assembler's copy of *handle, which the pieces' texts go into
    BuildRequest request; // the mode and its window's settings

    QString InputOptionsPiece;      // input-side options before the source input
    QString SeekPiece;              // " -ss " and a time, before the source input
    QString ExtraInputsPiece;       // further inputs right after the source input
    QString DurationPiece;          // " -t " and a time, last before the output
    QString TargetPiece;            // " -target <kind>", ahead of the audio and video options
    QString VideoCodecPiece;        // the video codec options
    QString HardburnSubtitleFilter; // the subtitles filter element (no option name)
    QString ImageSubtitleBurnPiece; // a whole " -filter_complex" overlay with its " -map [out]"
    QString ImageSubtitleAudioMaps; // the sound's maps at the end of ImageSubtitleBurnPiece
    // The picture subtitle the video filters burn in, as the subtitle piece
    // asks for it; nullopt for none.
    std::optional<PictureBurn> ImageSubtitleBurn;
    QString SeparateAudioOutputsPiece;  // extra outputs of audio streams saved separately
    QString FramePackSecondInput;       // bare path of the FramePack second input
    bool AudioFilterDidMapping = false; // the audio filter graph maps the streams itself
    bool DropStreamMapping = false;     // another piece maps the streams itself
    bool VideoPassthru = false;         // the video stream is copied
    // What an Audio Merge joins into its one sound: the source's streams
    // by their numbers ("[0:1]" gives 1; -1 for one of another input), or
    // the outside files, in the graph's order.
    struct MergeInputs {
        std::vector<int> streams;
        QStringList files;
    };
    MergeInputs MergedSound;
    // The span of the source that SeekPiece and DurationPiece cut, as the
    // part builder that writes them sets it (the trimming window's trim, a
    // selected chapter, a Time Cutter, a preview's start and length): its
    // start and its length in the source's seconds; nullopt where the line
    // seeks nothing or cuts no end. The plan and the source time of the
    // filters take the span from these, never from the pieces' text.
    std::optional<double> SpanStart;
    std::optional<double> SpanLength;
    // Every stream of a copied picture's trim is cut from the key frame the
    // copy starts at (SpanStart), not from the trim's start.
    bool CopyCutAtKeyFrame = false;
    // A copied picture's trim runs on past the span's end to the last
    // picture its packets' order takes in (copiedTrimEnd): when the source
    // shows that picture; nullopt where the copy ends with the span.
    std::optional<double> CopyRunsTo;
    // What the audio piece writes of each audio record, in the records'
    // order: its encoder ("aac"; "copy" for a stream copy) and the codec
    // that encoder writes, by ffmpeg's name ("aac"; empty for a copy and
    // for an encoder not known here).
    struct WrittenSound {
        QString encoder;
        QString codec;
    };
    std::vector<WrittenSound> AudioRecordsWritten;

    // What the video piece writes of its picture, kept as its builders write
    // it and the filters take a part over, so that no later step searches
    // the piece's text for it (the last video record's, as ffmpeg takes the
    // last of an option written twice).
    QString VideoEncoder; // the encoder "-c:v" names ("libx264"; "copy"); empty where none is written ("-vn")
    // The size "-s" writes (VideoSizePart's), nullopt where none; and
    // whether it still stands, no filter having taken it over.
    std::optional<PictureSize> VideoSize;
    bool VideoSizeStands = false;
    QString VideoRateWritten; // the rate "-r" writes ("30000/1001"); empty where none stands
    // What "-enc_time_base" writes ("-1": the source's own ticks; "1/60000");
    // "-1" where any record writes the source's ticks; empty where none.
    QString VideoTimeBase;
    // The line keeps the source's timestamps (-copyts), as the advanced
    // options write it.
    bool CopiesTimestamps = false;
    // The source's pictures are decoded at their key frames only
    // (-skip_frame nokey, all), or read at a rate of the line's own (-r
    // before the source), as the advanced input options write them.
    bool KeyFramesOnlyDecoded = false;
    bool SourceRateForced = false;
    // The line ends or retimes its output by what no span tells: it ends
    // with its shortest stream (-shortest), or scales its input's
    // timestamps (-itsscale).
    bool LengthOtherwise = false;
    // The rate step as the graph holds it, with the repeat and the cut
    // around it; empty where the graph holds none.
    QString FrameRateStep;
    // Where the line keeps the source's timestamps and its span starts
    // past 0: the kept time the rate step counts its ticks from (the
    // span's first); nullopt otherwise.
    std::optional<double> FrameRateOrigin;
    // Where the rate step's output is cut to a length (its "trim=end="):
    // that length, in the step's own time from its first tick.
    std::optional<double> FrameRateEnd;
    QString VideoSizePart;         // " -s WxH" as written into this build's video piece
    QString VideoSizeNote;         // the note of the size the encoder moved that part to, among the notes
    QString VideoAspectPart;       // " -aspect R" as written into this build's video piece
    QString AspectRatioText;       // the bare ratio of "Auto" and "Original" aspects; empty otherwise
    QString AspectOverridePiece;   // the aspect the video filters ask for
    QString VideoSourceRatePart;   // " -r R" when the video piece writes the source's own rate
    double WrittenFrameRate = 0;   // the one rate the line makes every picture at; 0: they keep their times
    QString PictureFitFilter;      // the chain element that fits the picture into the frame, last
    QString FrameRateFilter;       // the chain element that makes the frames at the rate written, after it
    QString SourceChannelsFilter;  // the audio chain element that takes a source's first channels, first
    QString SoundPacketFilter;     // the audio chain element that sizes the encoder's packets, last
    bool VideoQualityMode = false; // this build's video rate is a quality value
    // The size of the pictures the video filter chain makes, where its
    // filters change it (FiltersChangePictureSize): nullopt where the build
    // cannot tell it (a crop found as the job starts).
    bool FiltersChangePictureSize = false;
    std::optional<PictureSize> FilteredPicture;

    // The filters of the picture and of the sound, as the filter pieces
    // were built from them.
    FilterGraph VideoGraph;
    FilterGraph SoundGraph;
    // Where the graphs' times stand in the source, once the seek is known.
    std::optional<SourceClock> FilterClock;
    // The picture's filters as the line writes them after " -vf" once its
    // graphs are joined (empty: none); nullopt where they are written as a
    // graph of their own (" -filter_complex").
    std::optional<QString> PictureChain;
    // The picture's filters as the line writes them after
    // " -filter_complex" where that graph reads the source's picture alone
    // (a blurred background of its own sharp picture): nullopt otherwise
    // (a second input, a subtitle stream, the GIF palette's graph).
    std::optional<QString> PictureGraph;
    // How much longer than a frame the last picture is shown, in seconds
    // (an animated GIF's final pause, "-final_delay").
    double LastPictureHeld = 0;

    std::vector<SourceTimecode> SourceTimecodes; // the timecode tokens the video filters left
    // What the line writes otherwise than a setting asks, for the row's notes
    // ("Scale 640x360: the NTSC-DVD target writes 720x480 pictures").
    QStringList WrittenOtherwiseNotes;
};

} // namespace kestrova
