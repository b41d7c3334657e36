#pragma once

// The size of the pictures an item's video record writes, read once from
// its size choice: the line's size option, the bitrate estimate, the
// window's bitrate, the encoder checks and the row all take it from here.

#include "records/records_fwd.h"

#include <QString>

#include <optional>

namespace kestrova {

struct PictureSize {
    double width = 0;
    double height = 0;

    bool whole() const { return width > 0 && height > 0; }
    QString text() const; // "1280x720"
};

// The source's picture as the output gets it (turned by the source's
// rotation): "1920X1080" gives 1920 and 1080; a side that is not there 0.
PictureSize sourcePictureSize(const BatchItem& item);

// The size the video record `video` of `item` writes: "Custom" its typed
// sides, a size row its width and height fields, with "Do not scale up" the
// source fitted into that box; a side left empty (a height alone, as the
// size row "720" gives) follows the source's proportions. "Original", an
// empty row and a row without sides give the source's size; typed sides
// are made even. Each side is then a multiple of the step the stream table
// in use gives the encoder of the item's first video record for the pixel
// format it writes, the nearest one, halves up (H.264's odd sides one
// more, ProRes's odd widths too): `mend` gets the row's note of it where
// that moved a side ("Video Size 641x359: prores codes 642x359 pictures
// (frame width needs to be multiple of 2)"), else it is emptied. Nullopt where no size
// is written: "Ignore", or a side that comes to 0.
std::optional<PictureSize> writtenPictureSize(const VideoObject& video, const BatchItem& item, QString* mend = nullptr);

// ffmpeg's reason for a size the encoder does not code, as the stream
// table measured it on a picture of its own, without that picture's size,
// which is not the user's: "Image size is too small (256x14)" gives "Image
// size is too small", "Invalid frame dimensions - w:17 h:256 x:0 y:0
// (32x256)" "Invalid frame dimensions".
QString withoutMeasuredSize(const QString& reason);

// Whether ffmpeg makes a frame of `size` at all: it refuses a picture
// whose width and height, each with 128 more, multiply to 2^31 / 8 or more
// ("Picture size 16384x16384 is invalid"), whatever the encoder. Two sides
// of 16,384 are past it; 16,384 beside 16,128 is not.
bool ffmpegMakesFrameOf(const PictureSize& size);

// The largest picture an encoder codes for the room ffmpeg asks for one
// coded picture before the encoder codes it: `perUnit` bytes for each
// macroblock of 16x16 (each side rounded up to whole macroblocks) or each
// pixel, `perColumn` for each pixel of the width, and `fixed` more. ffmpeg
// refuses a room past 2,147,483,583 bytes ("Invalid minimum required
// packet size"), whatever the picture holds, so a picture of more units
// than `mostUnits` at its width is never coded, though each of its sides
// alone is within the encoder's.
struct PictureAreaBound {
    QLatin1String encoder; // ffmpeg's name: "mpeg2video"
    QLatin1String formats; // the pixel formats it holds for, apart by spaces; empty: every one
    QLatin1String others;  // the formats it holds not for, where it holds for the rest
    bool macroblocks = false;
    qint64 perUnit = 0;
    qint64 fixed = 0;
    qint64 perColumn = 0;

    qint64 mostUnits(double width) const;
    qint64 unitsOf(const PictureSize& size) const;
    // "692,733 macroblocks of 16x16", "178,955,599 pixels".
    QString unitsText(qint64 units) const;
};

// The bound of `encoder` (ffmpeg's name, any letter case) for pictures of
// `pixelFormat`; nullopt for an encoder and format of none known within
// ffmpeg's own frame (ffmpegMakesFrameOf).
std::optional<PictureAreaBound> pictureAreaBound(const QString& encoder, const QString& pixelFormat);

// The size the bitrate estimate reads ("1280x720"): the written one, else
// the source's.
QString estimatedPictureText(const VideoObject& video, const BatchItem& item);

// The pictures a disc or DV target writes by its standard: "NTSC-DVD"
// 720x480, "PAL-VCD" 352x288, "PAL-SVCD" 480x576; nullopt for "Disable"
// or another text.
std::optional<PictureSize> targetPictureSize(const QString& target);
// Whether a target is one of the NTSC standard ("NTSC-DVD").
bool isNtscTarget(const QString& target);

// The size row of the DVD sizes that stands for `size` in the other
// standard: for NTSC (`ntsc`) "720x480 (NTSC)" for a picture of 720x576 or
// 768x576, "352x240 (QNTSC)" for 352x288, and the reverse for PAL; empty
// for a size of neither.
QString standardSizeRow(const PictureSize& size, bool ntsc);

// Whether a size row holds a height alone ("720", "720 (HD)"): no width
// before an "x".
bool isHeightOnlySizeRow(const QString& row);

} // namespace kestrova
