#pragma once

// What of a source an item's output keeps. The line maps the streams the
// item's records name (the first video, the chosen audio tracks, the chosen
// subtitles) unless the general options' "Always encode all available
// streams" maps them all; whatever else the source holds is left out. The
// row tells the user so before the start, as it tells of an interlaced
// source that is encoded as it stands.

#include "records/records_fwd.h"

#include <QString>

#include <optional>

namespace kestrova {

// The probe line of the source's cover picture ("attached pic"): its first
// video stream when that is one (an MP3's or an M4A's), else the first
// cover among its other streams (a film's MP4 with a cover beside the
// picture); empty when it has none.
QString coverPictureLine(const BatchItem& item);

// True when the source's only picture is a cover (a song's): its first
// video stream is one. A video preset has no picture of it to encode.
bool pictureIsOnlyACover(const BatchItem& item);

// True when the source's only picture is a cover and the output is one
// picture stream without sound (an animated GIF or WebP of a song): the
// cover is that picture, one frame of it.
bool coverIsThePicture(const BatchItem& item);

// True when the output's container keeps a cover picture (MP3, FLAC, the
// MPEG-4 files: .m4a, .m4r, .mp4, .m4v). Matroska, QuickTime, Ogg, WebM
// and the others take the picture as a one-frame video or drop it.
bool containerKeepsCover(const BatchItem& item);

// True when the output's container holds one picture stream and no sound
// (a raw AVS video, an animated GIF or WebP): the line leaves the sound out,
// and the row says so.
bool containerHoldsNoSound(const BatchItem& item);

// True when the source holds a cover picture and the item writes audio
// only, or a video preset meets a source whose only picture is the cover,
// into a container that keeps a cover: the line then copies the picture
// as the output's cover instead of leaving it out.
bool keepsCoverPicture(const BatchItem& item);

// True for the pixel formats that hold an alpha plane ("yuva420p",
// "rgba", "argb", "gbrap10le", "ya8", ...), in any letter case.
bool pixelFormatHasAlpha(const QString& format);

// The bits of a sample a pixel format holds, of each of its components:
// "yuv420p" and "rgb24" 8, "yuv420p10le" 10, "gray16le", "rgb48be" and
// "rgba64le" 16 (the description the probe gives after the name is left
// out); 0 for no name ("No pixelformat").
int pixelFormatBits(const QString& format);

// How a pixel format samples colour beside brightness: the log2 of the
// picture's samples that one colour sample spans across and down.
struct ColourSampling {
    int across = 0;
    int down = 0;
    bool operator==(const ColourSampling&) const = default;
};

// The colour sampling of a pixel format: yuv444p, the RGB formats and nv24
// {0, 0}; yuv422p, yuyv422 and nv16 {1, 0}; yuv420p, nv12 and p010le
// {1, 1}; yuv411p {2, 0}; yuv410p {2, 2}; yuv440p {0, 1} (the description
// the probe gives after the name is left out). None for a grey format, no
// name or a name not known.
std::optional<ColourSampling> pixelFormatColourSampling(const QString& format);

// The colour sampling as it is named: "4:4:4", "4:2:2", "4:2:0", "4:1:1",
// "4:1:0", "4:4:0".
QString colourSamplingText(ColourSampling sampling);

// True when the source's picture is HDR: its transfer is PQ (smpte2084) or
// HLG (arib-std-b67).
bool sourceIsHdr(const BatchItem& item);

// The bits of a sample the lossless encoder of `record` writes where its
// source stream holds more (24 of a 32-bit WAV in FLAC); 0 otherwise (a
// lossy codec, a copy, the source's bits kept).
int soundBitsCut(const BatchItem& item, const AudioObject& record);

// True when the source's picture holds transparency: an alpha plane beside
// a VP8 or VP9 picture (BatchItem::sourceAlphaPlane), or a pixel format
// with alpha.
bool sourceHasTransparency(const BatchItem& item);

// The source's streams the output leaves out, for the row and the job's
// log: "Not kept: transparency, 1 audio, 2 subtitle tracks, 1 attachment"
// (video, the transparency of the picture the output writes where
// `transparencyKept` is false, what else of the picture the line loses as
// the build tells it in `pictureLosses` ("2 of the 10 bits of the
// picture"), cover pictures, audio, subtitle tracks, data streams and
// attachments, those with none left out); empty when the output keeps it
// all.
QString notKeptText(const BatchItem& item, bool transparencyKept = true, const QStringList& pictureLosses = {});

// True when the source's first picture stream names a field order (ffmpeg
// reports "top first", "bottom first" or a coded order beside its pixel
// format): its decoder marks its pictures interlaced. A source that names
// none, or "progressive", gives pictures marked progressive.
bool sourceIsInterlaced(const BatchItem& item);

// "Interlaced source, no deinterlace filter" when the source's video is
// interlaced (ffmpeg reports a field order) and the item encodes it without
// a deinterlacer and without interlaced encoding; empty otherwise.
QString interlacedSourceText(const BatchItem& item);

} // namespace kestrova
