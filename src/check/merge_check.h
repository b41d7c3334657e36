#pragma once

// Whether a merged file holds what its parts hold. A merge's output has no
// single source to meet: each of its parts is counted, stream by stream.
// Every kind of stream (picture, sound) that a part has must be in the
// merged file, and last at least as long as the parts' streams of that
// kind together, where every one of those lengths and the merged file's
// are stated by the files (check/stream_lengths.h), and as the merged
// file decodes (check/output_decode.h): where every part counts its
// sound by its samples, the merged sound is measured by the samples it
// decodes to (a time line may run over time no sample fills); a stream
// that decodes to less than the merge wrote of it lasts that much less
// than the file states. A stream copy
// through the concat list takes its streams from the first part alone, so
// a silent first part drops the sound of every part after it; this check
// is what turns that into a failure instead of "merged".

#include "check/encode_report.h"
#include "check/output_decode.h"
#include "check/stream_lengths.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kestrova::engine {

struct MergePart {
    QString file;
    // What the part's probe lists.
    bool video = false;
    bool audio = false;
    // The part's streams as its file states them (read for the check).
    std::optional<std::vector<ContainerStream>> streams;
};

struct MergedFile {
    QString file;
    // The merged file's streams as ffmpeg's report of the run lists them
    // (empty when it printed none) and as the file states them.
    std::vector<EncodeReport::Stream> reported;
    std::optional<std::vector<ContainerStream>> streams;
    // What the merge wrote of each reported stream (the close of its run),
    // the picture's rate its report gives, and what the file decoded to;
    // nullopt where not known.
    std::vector<std::optional<EncodeReport::ClosingCounts>> written;
    std::vector<std::optional<double>> encodedSound; // the seconds of sound the merge encoded into each
    std::optional<double> videoRate;
    std::optional<DecodedFile> decoded;
    // The file as the merge's run left it, and why the check would not
    // read it (empty: it did).
    std::optional<platform::FileIdentity> identity;
    QString refusal;
};

// What the merged file lacks: "no audio, where part 2 has sound", "audio
// 4.0 s of 9.0 s"; empty when it holds every part's streams.
QStringList mergeShortfalls(const std::vector<MergePart>& parts, const MergedFile& merged);

// "No audio, where part 2 has sound; the merged file lacks what its parts
// hold".
QString mergeShortfallReason(const QStringList& facts);

} // namespace kestrova::engine
