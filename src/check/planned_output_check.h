#pragma once

// The verdict on a job's output against what its plan writes
// (records/line_plan.h, PlannedOutput): every planned stream in the file,
// of its codec, readable, of its channels and size, and as long as the
// part of its own source stream the item asks for; every subtitle there
// as a subtitle of its codec, decoding without errors to an event at least
// where the encode wrote one. A pure function of the
// plan and of what the check read (the output's decode, the files' own
// streams, what the encode read of the source), so that it is tested as a
// table without ffmpeg.
//
// A planned stream that the file does not hold, holds as another codec or
// as data, that decodes to nothing or with errors, that falls short where
// the source gave all of it (a muxer that stops the sound at the picture's
// end, a codec the container does not keep, pictures dropped inside the
// span) or that runs longer than its span (a last picture stamped weeks
// later) is the output's fault, named with its stream; a stream short
// because the source gave less is left to the source's verdict
// (check/output_expectation.h). A picture is held both to its length and
// to its count of pictures: each of its source's in the span (one of every
// few where the filters keep so many), or as many as its length holds at
// the rate the line writes, and, where the graph keeps the pictures
// recognisable, to start and end with the source's pictures its plan
// names (an output of another span is red, naming the picture it lacks).

#include "check/output_decode.h"
#include "check/picture_ends.h"
#include "check/stream_lengths.h"
#include "records/line_plan.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kestrova::engine {

// What the check read for the planned output.
struct PlannedReadings {
    // The output's decode, to its end or as far as it came; nullopt
    // where nothing answered.
    std::optional<DecodedFile> decoded;
    // The output's own streams as its file states them.
    std::optional<std::vector<ContainerStream>> written;
    // The source's own streams as its file states them, by ffmpeg's
    // numbers of the source's streams; nullopt for each it does not state.
    std::vector<std::optional<ContainerStream>> source;
    // The source's length as its item gives it (its container's).
    double sourceSeconds = 0;
    // What the encode decoded of each source stream, in seconds (its
    // samples, its frames at its rate); nullopt where it does not tell (a
    // copy).
    std::vector<std::optional<double>> sourceRead;
    // What the encode read of each source stream's pictures (its frames
    // decoded, its packets where it was copied), by ffmpeg's numbers of
    // the source's streams; nullopt where it does not tell.
    std::vector<std::optional<qint64>> sourcePictures;
    // The frame rate the output's picture is written at, where the
    // decode's own times do not tell its length.
    std::optional<double> pictureRate;
    // The line's filters keep the count of frames (no rate filter, no
    // frame selection, no field doubling): the frames at the rate tell the
    // picture's length where its speed is kept.
    bool framesCounted = true;
    // The encode met errors reading or decoding the source, or the
    // source's file tells of damage: a short stream may be the source's.
    bool sourceFaulted = false;
    // The packets the encode wrote into each of the output's streams that
    // are neither picture nor sound (its subtitles), in their order;
    // nullopt where it does not tell. A subtitle the encode wrote nothing
    // into had no event in the span.
    std::vector<std::optional<qint64>> subtitlePacketsWritten;
    // The fingerprints of the output's first and last pictures, and those
    // of its source's pictures near the times sourceFingerprintAsk names;
    // nullopt where they were not read.
    std::optional<PictureFingerprints> outputEnds;
    std::optional<PictureFingerprints> sourceNear;
};

// What the check asks its decoder of the source for the plan's first
// picture stream whose ends are named: the times of the source's pictures
// it names (the first, then the last; the source's own last picture is in
// every answer), and how far a picture may lie from them (a frame's
// rounding, the pictures a step leaves out); nullopt where no stream names
// them.
std::optional<FingerprintAsk> sourceFingerprintAsk(const PlannedOutput& plan);

// What the check saw of the ends of the plan's picture whose ends are
// named, a line for each end for the job's log: which of the source's
// pictures it is, and how far its fine fingerprint lies from the picture
// named and from that picture's nearest differing neighbour, or why
// which picture it is cannot be told; none where nothing was read.
QStringList pictureEndsNotes(const PlannedOutput& plan, const std::optional<PictureFingerprints>& outputEnds,
                             const std::optional<PictureFingerprints>& sourceNear);

struct PlannedVerdict {
    // The output's faults, each naming its stream and the cause ("the
    // picture written as PassThru of VP9 is not in out.ts: MPEG TS kept
    // it as data").
    QStringList faults;
    // Every planned stream was found and held to its span, none short:
    // the output's lengths need no other measure.
    bool everyStreamHeld = false;
    // What the source gave of a sound whose file counts more ("audio 15.0
    // s of 20.0 s"): the source's own damage, whatever the output holds
    // (a line that fills gaps with silence makes a whole-looking file).
    QStringList sourceFacts;
    // What the output holds that is let stand, for the job's log ("audio
    // written as PassThru of AC3 opens with the end of a sound frame ...").
    QStringList notes;
};

PlannedVerdict judgePlannedOutput(const PlannedOutput& plan, const PlannedReadings& read);

// The fault of an output that did not decode to its end: "out.caf cannot
// be read back to its end: Invalid data found when processing input".
QString unreadableOutputFault(const QString& file, const QString& why);
// Why `decoded` did not decode to its end, in the decoder's words.
QString undecodedReason(const std::optional<DecodedFile>& decoded);

// The reason a job gives for its output's faults: the faults, the first
// letter made upper case, then "; the output is kept" ("The picture
// written as PassThru of VP9 is not in out.ts: MPEG TS kept it as data;
// the output is kept").
QString outputFaultsReason(const QStringList& faults);

} // namespace kestrova::engine
