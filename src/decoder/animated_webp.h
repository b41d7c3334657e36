#pragma once

// An animated WebP file, decoded frame by frame. FFmpeg's WebP decoder
// reads still pictures only, and its WebP reader hands the whole of an
// animated file over as one packet it cannot decode, while ffmpeg's own
// muxer writes animated files: each frame of one (an ANMF chunk) is read
// here from the file's RIFF chunks and handed to FFmpeg's decoder as the
// still picture it holds, its alpha with it.

#include "decoder/file_decode.h"

#include <optional>
#include <string>

namespace kestrova::decoder {

// The findings of `file` where it is an animated WebP file (a RIFF WEBP
// file whose VP8X header says it is animated), its frames decoded where
// `picture` asks, else counted; nullopt for any other file. Nothing is
// sized from the file's fields beyond what its length holds: a chunk that
// runs past the file's end (or its RIFF size) ends the read as a read
// error, and a frame that does not lie within the canvas, or whose picture
// is larger than its frame says, is refused undecoded.
std::optional<FileFindings> decodeAnimatedWebp(const InputFile& file, bool picture);

} // namespace kestrova::decoder
