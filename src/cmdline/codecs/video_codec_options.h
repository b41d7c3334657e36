#pragma once

#include "cmdline/common/command_line_build.h"
#include "records/records_fwd.h"

namespace kestrova {

// The video codec piece of the build's item: for every video record the
// target, the encoder, the rate control, frame rate, size, aspect, pixel
// format, sync, OGG muxer and rotation options; " -vn" for an item without
// video. Writes the item's StatusVideoText, VideoPassthru, VideoQualityMode,
// VideoSizePart, VideoAspectPart, AspectRatioText and PictureFitFilter.
// Every encoder option of the piece is written for the picture ("-crf:v",
// "-enc_time_base:v"; cmdline/common/stream_options.h), so that none of them
// reaches the sound's encoder.
QString BuildVideoCodecOptions(CommandLineBuild& build);

// The ticks a second the source's picture stream counts its times in, as
// its probe line tells them ("1k tbn" gives 1000); 0 where it tells none.
double sourceTicksPerSecond(const BatchItem& item);

// Whether the item's output holds its pictures at one constant rate (its
// encoder or its format): there "Original" writes the source's rate as
// " -r"; elsewhere the frames keep their own times (" -vsync vfr", the
// encoder counting in ticks at which no two frames meet: " -enc_time_base").
// A rate of the row's own is written as one constant rate everywhere
// (" -r" and " -vsync cfr").
bool outputNeedsConstantFrameRate(const BatchItem& item);

// The video bitrate in kbit/s that fills the item's target size over the
// play time, at least 5 and at most what ffmpeg takes (rate_bound.h); 5
// where the play time is not known.
qint64 CalculateTargetSizeBitrate(const BatchItem& item, double minutes, qint64 audioBitrate);
// The same unbounded, as the target size asks it (0 where the play time is
// not known): what a row's note tells of a rate held to the bound.
double targetSizeKbps(const BatchItem& item, double minutes, qint64 audioBitrate);

// The display aspect ratio in a stream-facts text ("SAR 64:45 DAR 16:9"
// gives 16:9), empty when it names none.
QString GetDARFromStreamInfo(const QString& info);

// The filters that put a picture of any shape, its shape kept, into a
// frame of width x height pixels shown at the display aspect `ratio`: scaled
// to fill the frame's width or height, the rest of it black, its pixels of
// the frame's shape. Empty when a side or the ratio is not positive.
QString fitIntoFrameFilter(qint64 width, qint64 height, double ratio);

// The fit above for a part of a merge whose picture is not of the merged
// frame's shape (a landscape clip after a phone's portrait one): the frame
// the build's video piece writes (its " -s" and " -aspect", else the first
// item's picture). Empty for a part of the frame's shape, and when no size
// is known.
QString mergePartFitFilter(const CommandLineBuild& build, const BatchItem& part);

// For a DV output, the frame its pictures take, for the row: "16:9" (a
// wide source, whatever 4:3 the preset holds), "4:3", and " padded" after
// it for a source of neither shape, fitted into the frame; empty for any
// other output.
QString dvFrameText(const BatchItem& item);

// "WxH" that the item's first video record writes (the box of a preset
// made to fit the source under "Do not scale up"); empty when the record
// names no size of its own.
QString plannedVideoSizeText(const BatchItem& item);

} // namespace kestrova
