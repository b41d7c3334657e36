#pragma once

// The size of the pictures the encoder of an item's line gets, read from
// the line's own build: the video piece's " -s", a disc target's frame, or
// the size the video filters leave (a crop, a pad, a quarter turn, a
// scale, two views packed into one). The plan's written size and the
// check of the encoder's sides both take it from here, so that what the
// line writes and what is held to the encoder's range cannot part.

#include "cmdline/common/command_line_build.h"
#include "records/records_fwd.h"
#include "rules/picture_size.h"

#include <QString>

#include <optional>

namespace kestrova {

// The size of the pictures a build's line writes, once its video filter
// chain is built: ffmpeg scales the filters' pictures to the " -s" the
// video piece still holds, else to a disc target's own size (a copy keeps
// its own); else they keep the size the filters leave. Empty, with *untold
// set, where the filters make one the build cannot tell; empty where
// nothing sets one.
QString writtenVideoSize(const CommandLineBuild& build, bool* untold);

// What gives the encoder its pictures' size.
enum class PictureSizeFrom {
    Source,  // the source's own, nothing setting another
    SizeRow, // the video settings' size (or a disc target's frame)
    Filters, // the video filters
};

struct EncodedPicture {
    PictureSize size;
    PictureSizeFrom from = PictureSizeFrom::Source;
};

// The pictures the encoder of `item`'s line gets, built as the line is (the
// video piece, then the filter chain, on a copy of the item); nullopt
// where the line encodes no picture, its filters make a size that is known
// only as the job starts (a crop found then), or the build refuses the
// item (the Start then says why).
std::optional<EncodedPicture> encodedPicture(const BatchItem& item);

} // namespace kestrova
