#pragma once

// The length of each stream of a media file as its container states it,
// read from the file without running a program. ffmpeg's own report of a
// file gives one length for the whole file (the longest stream's); a
// recording whose sound stops before its picture, or an output whose
// picture stopped at a damaged part while its sound ran on, differs per
// stream.
//
// Three families of containers are read: the ISO base media files (MP4,
// MOV, M4A, 3GP: each track's length as its edit list shows it, else its
// media header's; a chapter track is no stream), Matroska (MKV, WebM: the
// DURATION tag of each track, which ffmpeg, mkvmerge and most programs that
// finish their file write, less the time its first cluster starts at) and
// transport streams (what each stream's timestamps cover,
// engine/transport_stream.h). Each stream comes in the order ffmpeg numbers
// the file's streams, with its length when the file states one, counted
// from the start of the file's time line, as ffmpeg's output counts it: a
// sound that starts late lasts to its end.

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace kestrova::engine {

enum class StreamKind { Video, Audio, Other };

struct ContainerStream {
    StreamKind kind = StreamKind::Other;
    std::optional<double> seconds; // nullopt: the file does not say
    int id = -1;                   // its id in the file where ffmpeg shows one ("[0x100]"), else -1
};

// The file's streams; nullopt when it is of neither family, cannot be
// opened or its stream list cannot be read. Reads headers only (the box or
// element heads along the file, the track lists and the tags), so a long
// file costs a few reads; it may be called on any thread.
std::optional<std::vector<ContainerStream>> readContainerStreams(const QString& path);

// What the check of a job's output reads files with: readContainerStreams,
// or what a test installed in its place (one that holds a check back while
// the test looks at the jobs beside it); an empty function puts the reader
// back. Installed before the jobs start; called on worker threads.
using ContainerReader = std::function<std::optional<std::vector<ContainerStream>>(const QString& path)>;
void setContainerReaderForTesting(ContainerReader reader);
std::optional<std::vector<ContainerStream>> readStreamsForCheck(const QString& path);

} // namespace kestrova::engine
