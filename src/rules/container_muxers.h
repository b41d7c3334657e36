#pragma once

// How a container preset's output is written where its extension alone
// does not choose the muxer ffmpeg should take, and what a copied picture
// stream needs to go into it: the builder's line and the stream table's
// measurement (stream_table_measure.h) write both alike.

#include <QString>

namespace kestrova {

// The muxer ffmpeg is told to use ("-f") for an output of `container`
// under `extension`, as a plain item of the container is written; empty
// where ffmpeg goes by the extension. (The builder's segments and MXF
// OP-Atom choices come on top.)
QString plainContainerMuxer(const QString& container, const QString& extension);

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

} // namespace kestrova
