#pragma once

// The length of each stream of a media file as its container states it,
// read from the file without running a program. ffmpeg's own report of a
// file gives one length for the whole file (the longest stream's); a
// recording whose sound stops before its picture, or an output whose
// picture stopped at a damaged part while its sound ran on, differs per
// stream.
//
// These containers are read: the ISO base media files (MP4, MOV, M4A, 3GP:
// each track's length as its edit list shows it, else its media header's;
// a chapter track is no stream), Matroska (MKV, WebM: the DURATION tag of
// each track, which ffmpeg, mkvmerge and most programs that finish their
// file write, less the time its first cluster starts at), transport
// streams (what each stream's timestamps cover, check/transport_stream.h),
// AVI (each stream header's count of frames or sound blocks) and the sound
// files whose header counts their sound (WAV, FLAC, MP3 with a Xing, Info
// or VBRI header; MP3 files joined end to end count together), and Ogg
// files (each logical stream's samples from its granule positions, where
// its codec is Vorbis, Opus or FLAC; a chained file's every link at its own
// rate), which have no time line of their own. Each stream comes in the order ffmpeg
// numbers the file's streams, with its length when the file states one, counted from the start of the file's time line,
// as ffmpeg's output counts it: a sound that starts late lasts to its end.

#include "platform/file_identity.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace kestrova::engine {

enum class StreamKind { Video, Audio, Other };

struct ContainerStream {
    StreamKind kind = StreamKind::Other;
    std::optional<double> seconds; // its end on the file's time line; nullopt: the file does not say
    int id = -1;                   // its id in the file where ffmpeg shows one ("[0x100]"), else -1
    // What its own samples or frames last, where the file counts them:
    // the samples a FLAC's or WAV's header gives, the frames an MP3's
    // header or an AVI stream's header counts, an MP4 sound track's
    // samples. A time line may hold time no sample fills (damage that
    // threw the times ahead); a count holds only what is there.
    std::optional<double> counted;
    // Where in its time the file's own data of it breaks off, where the
    // reader can tell: an MP3 whose frames lose their step, a WAV whose
    // data stops short of what its header counts.
    std::optional<double> brokenAt;
    // A sound file whose header leaves its size open (a WAV written to a
    // pipe or never closed): it ends where its data ends, its last packet
    // cut off there.
    bool openEnded = false;
    // The seconds of sound a WAV holds past the data its header counts,
    // which ffmpeg does not read.
    std::optional<double> beyondHeader = std::nullopt;
    // Files joined end to end into this one (MP3 files, each with its own
    // header frame after the first): each join is a frame without sound.
    int joins = 0;
    // Its first packet's time on the file's time line, where the reader
    // saw it (a Matroska track's earliest block in the first clusters):
    // a sound that starts late there states only its end.
    std::optional<double> startSeconds = std::nullopt;
    // The samples `counted` holds, where the file counts a sound's samples
    // of more than one rate (a chained Ogg's links): the samples a decode
    // gives of it last `counted` seconds, not their number at its first
    // rate.
    std::optional<qint64> countedSamples = std::nullopt;
};

// The file's streams; nullopt when it is of neither family, is no regular
// file (not opened then: a named pipe's open would wait), cannot be
// opened or its stream list cannot be read. Reads headers only (the box or
// element heads along the file, the track lists and the tags), so a long
// file costs a few reads; it may be called on any thread.
std::optional<std::vector<ContainerStream>> readContainerStreams(const QString& path);

// The streams of a file whose headers count them, as readContainerStreams
// gives them, without reading a transport stream's every packet (which
// counts nothing) or an MP3's every frame (where they break off);
// nullopt for a transport stream and anything but a plain file. It may be
// called on the main thread.
std::optional<std::vector<ContainerStream>> readStreamCounts(const QString& path);

// What the check of a job's output reads files with: readContainerStreams,
// or what a test installed in its place (one that holds a check back while
// the test looks at the jobs beside it); an empty function puts the reader
// back. Installed before the jobs start; called on worker threads.
using ContainerReader = std::function<std::optional<std::vector<ContainerStream>>(const QString& path)>;
void setContainerReaderForTesting(ContainerReader reader);

// What the check read of one file (an output, a source): its streams, as
// readContainerStreams gives them, and whether it is a transport stream
// whose last packet is cut off. The file is opened without waiting, and
// read only when it is a regular file (after its links) and, with
// `expected`, the very file that identity names, unchanged (device, inode,
// size, modification time); else `refusal` says why, in words for the
// job's log ("\"out.mkv\" is not the file ffmpeg wrote: another file has
// taken its name"). A file that is not there, or a character device (the
// null device a line wrote into), is no refusal: nothing is read. The
// installed reader, where a test installed one, reads in place of
// readContainerStreams once the file has passed.
struct CheckedRead {
    std::optional<std::vector<ContainerStream>> streams;
    bool transportEndsPartWay = false;
    QString refusal;
};
CheckedRead readFileForCheck(const QString& path, const std::optional<platform::FileIdentity>& expected);
// The streams of readFileForCheck without an identity to hold it to.
std::optional<std::vector<ContainerStream>> readStreamsForCheck(const QString& path);

} // namespace kestrova::engine
