#pragma once

// What a job's output is expected to hold, and the verdict on what it
// holds. The job carries what it expects of its source (engine/job.h): the
// source, its length and its frame rate, as its item gives them; its plan
// (records/line_plan.h) tells what the line leaves of the source's length
// (the span it cuts, at the speed its filters give it), whether the user's
// decoding choice keeps only key frames (Skip Frame "Nokey": the picture
// then ends at the last key frame, and its length says nothing of damage),
// and whether the line's pictures are each one its source's decoder gave.
// The check then reads the files and ffmpeg's report of the run
// (OutputReadings) and judges them against both (judgeOutput), a pure
// function: each output stream is measured against the source stream the
// report maps it from, as the files present them (an edit list's trim, a
// recording's start at 10 s, a sound that starts late), and the errors
// ffmpeg met reading and decoding the source are counted as EncodeReport
// counts them. Where the plan does not tell its line's span (a line edited
// by hand), no length is judged: the output is held to decode whole, and
// the source to what ffmpeg met reading it.

#include "check/encode_report.h"
#include "check/output_decode.h"
#include "check/output_length.h"
#include "check/picture_ends.h"
#include "check/stream_lengths.h"
#include "records/line_plan.h"
#include "records/records_fwd.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kestrova::engine {

struct OutputExpectation {
    QString source;           // the source's path, as the line reads it
    double sourceSeconds = 0; // the source's whole length, as its item gives it
    // The source's frame rate where it is one constant rate; nullopt for a
    // variable one or none.
    std::optional<double> sourceFrameRate;
    // The line's seek before the source lands on the key frame its span is
    // decoded from: the decode errors before each stream's first frame are
    // the landing's, ahead of the span, never a loss of it.
    bool seekLandsOnKeyFrame = false;
};

// The arguments an encode line runs with: the line split after its
// "set NAME=VALUE &&" settings (those applied on top of `base` into *env,
// when given), "nul" the null device; nullopt with *error set when the line
// cannot be used.
std::optional<QStringList> encodeLineArguments(const QString& line, const QProcessEnvironment& base,
                                               QProcessEnvironment* env, QString* error);

// What a job expects of its item's source: the source, the length its
// item gives, and its frame rate where the item's first video stream has
// one constant rate. An item without a source expects nothing of it (its
// check does not run).
OutputExpectation expectJobOutput(const BatchItem& item);

// The constant frame rate of `item`'s source, from its facts: its
// picture's rate where ffmpeg's guess of its base rate agrees with it and
// its pictures' times go no higher; nullopt for a rate that varies, or
// none.
std::optional<double> constantFrameRate(const BatchItem& item);

// What the check read: ffmpeg's report of the encode run, its last status
// time (or the probe of the output where that is no length), and the
// files' own streams.
struct OutputReadings {
    EncodeReport report;
    bool estimatedLength = false;
    double statusSeconds = -1;
    std::optional<double> probedSeconds;
    std::optional<std::vector<ContainerStream>> source;
    // The source is a transport stream whose last packet is cut off.
    bool sourceEndsPartWay = false;
    struct Output {
        int number = 0;
        QString file;
        std::optional<std::vector<ContainerStream>> streams;
        // What each stream decoded to (check/output_decode.h); nullopt
        // where it was not decoded.
        std::optional<DecodedFile> decoded;
        // The file did not decode to its end (a kind ffmpeg writes and
        // does not read back): the output is not known to be whole.
        bool undecodable = false;
        // The file as its run left it, which every read of the check
        // holds it to (nullopt: nothing stood there).
        std::optional<platform::FileIdentity> identity;
    };
    std::vector<Output> outputs;
    // The fingerprints of the plan's output's first and last pictures and
    // of the source's pictures its plan names (check/picture_ends.h);
    // nullopt where they were not read.
    std::optional<PictureFingerprints> outputEnds;
    std::optional<PictureFingerprints> sourceNear;
};

struct OutputVerdict {
    // What came out of each stream against the source's, the errors and
    // where the first came; empty for a whole output.
    QStringList facts;
    bool fellShort = false;
    // What is wrong with the output itself, each naming its stream
    // (check/planned_output_check.h); empty where it holds what its plan
    // writes.
    QStringList outputFaults;
    // What the output holds that the check lets stand, for the job's log.
    QStringList notes;
    bool damaged() const { return !facts.isEmpty() || !outputFaults.isEmpty(); }
    // "Video 4.8 s of 10.0 s, audio 10.0 s of 10.0 s, 1 read error and 1
    // decode error at 00:00:04; the source seems damaged or cut"; the
    // output's own faults first ("The picture written as PassThru of VP9
    // is not in out.ts: MPEG TS kept it as data; the output is kept").
    QString reason() const;
};

// The verdict on what the source gave: the errors the encode met reading
// and decoding it, and each output stream's length against what `plan`
// leaves of its source stream's (plannedLength), but where `lengthsHeld`
// (the plan's check held every stream to its span already).
OutputVerdict judgeOutput(const OutputExpectation& expectation, const PlannedOutput& plan, const OutputReadings& read,
                          bool lengthsHeld = false);

// The verdict on a job's output: its plan's streams held to what the item
// asks (judgePlannedOutput), every output decoded to its end, and the
// source's own verdict beside them.
OutputVerdict judgeJobOutput(const OutputExpectation& expectation, const PlannedOutput& plan,
                             const OutputReadings& read);

// What the job's log says of a line its plan does not describe (one edited
// by hand): its output is held to decode whole, not to the lengths of the
// item's settings.
QString editedLineNote();

// The fact of a transport stream cut part way through a packet.
QString endsPartWayFact();
// The fact of a sound stream that decodes to other channels than it was
// written with.
QString channelsFact(int decoded, int written);
// The fact of a sound file that holds `beyond` seconds of sound past the
// `counted` its header gives.
QString beyondHeaderFact(double beyond, double counted);

} // namespace kestrova::engine
