#pragma once

// How a container preset's output is written where its extension alone
// does not choose the muxer ffmpeg should take, and what a copied picture
// stream needs to go into it: the builder's line and the stream table's
// measurement (stream_table_measure.h) write both alike.

#include <QString>
#include <QStringList>

namespace kestrova {

// The muxer ffmpeg is told to use ("-f") for an output of `container`
// under `extension`, as a plain item of the container is written; empty
// where ffmpeg goes by the extension. (The builder's segments and MXF
// OP-Atom choices come on top.)
QString plainContainerMuxer(const QString& container, const QString& extension);

// The container an output of `container` under `extension` is, as its row
// names it: the format the extension writes where that is not the
// container's own (".dv" under MOV is a DV file, ".m4a" under AAC an MP4
// file of sound, ".mka" under MP3 a Matroska file: "DV", "M4A", "MKA"),
// else the container.
QString writtenContainerName(const QString& container, const QString& extension);

// Whether a copied H.264 or HEVC stream is written with start codes into
// `container`: a stream of Matroska, MP4 or MOV carries its pictures
// length-prefixed, which AVI's muxer refuses and MPEG's program stream
// writes as a stream no reader finds.
bool copyNeedsStartCodes(const QString& container);

// Whether `container`'s muxer takes pictures of the television standards'
// sizes only (GXF: "gxf muxer only accepts PAL or NTSC resolutions").
bool takesStandardSizesOnly(const QString& container);

// The codec a stream of `codec` (ffmpeg's name of a codec or of a subtitle
// encoder) reads back as from `container`, by one table of the names
// containers store codecs under: MP4 stores MP2 sound as MPEG audio ("mp2"
// gives "mp3"), MPEG's program streams big-endian PCM as DVD's LPCM
// ("pcm_s16be" gives "pcm_dvd"), every container H.263+ as H.263, and an
// encoder named otherwise than its codec writes that codec ("srt" gives
// "subrip"); `codec` itself elsewhere.
QString storedCodec(const QString& container, const QString& codec);

// Whether a copied picture keeps the source's rotation in an output of
// `container` under `extension`: QuickTime's muxer (MOV, MP4, 3GP) writes
// the display matrix it comes with; the others write the pictures as they
// are stored, which players then show on their side.
bool copyKeepsRotation(const QString& container, const QString& extension);

// The codecs a file of `extension` holds when its muxer writes one bare
// stream (".ac3": "ac3"; ".h264": "h264"; ".m2v": "mpeg2video",
// "mpeg1video"): ffmpeg's raw muxers write whatever stream they are given
// into it, so a copy of any other codec would make a file its name
// belies. Empty for an extension of a container of its own.
QStringList rawStreamCodecs(const QString& extension);

// The options a copy of a source stream of `codec` (ffmpeg's name) is
// written with into `container`, beside "-c copy", as the builder writes
// them: start codes for H.264 and HEVC where the container needs them, the
// "hvc1" tag for HEVC, MP4's bare AAC, and the strict mode of TrueHD and
// FLAC (which MP4's muxer takes only past its standard).
QStringList copyOptions(const QString& container, bool picture, const QString& codec);

} // namespace kestrova
