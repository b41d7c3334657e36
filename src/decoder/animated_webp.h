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

// The findings of `path` where it is an animated WebP file (a RIFF WEBP
// file whose VP8X header says it is animated), its frames decoded where
// `picture` asks, else counted; nullopt for any other file.
std::optional<FileFindings> decodeAnimatedWebp(const std::string& path, bool picture);

} // namespace kestrova::decoder
