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

// The codec a stream of `codec` reads back as from `container`: MPEG's
// program streams store big-endian PCM as DVD's LPCM ("pcm_s16be" gives
// "pcm_dvd"); `codec` itself elsewhere.
QString storedCodec(const QString& container, const QString& codec);

} // namespace kestrova
