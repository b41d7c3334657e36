#include "cmdline/video_filters/video_filters.h"

#include "batch/picture_turn.h"
#include "batch/text_compare.h"
#include "batch/time_helpers.h"
#include "check/output_length.h"
#include "cmdline/common/command_line_build.h"
#include "cmdline/common/filter_kinds.h"
#include "cmdline/common/filter_values.h"
#include "cmdline/common/text_rules.h"
#include "cmdline/common/trimmed_span.h"
#include "cmdline/video_filters/video_filter_kinds.h"
#include "engine/markers.h"
#include "records/batch_item.h"
#include "records/filter_record.h"
#include "records/video_record.h"
#include "rules/container_muxers.h"
#include "rules/picture_size.h"
#include "rules/stream_table.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace kestrova {

using namespace cmdtext;

QString frameRateFilterText(const QString& rate)
{
    // A picture's time is taken to the next tick up: a tick shows the
    // last picture whose time is not past it.
    return QLatin1String("fps=") + rate + QLatin1String(":round=up");
}

GraphNode* VideoFilterContext::append(const QString& expression, NodeEffect effect)
{
    if (expression.isEmpty())
        return nullptr;
    return &graph.addFilter(expression, effect);
}

void VideoFilterContext::appendLinked(const QString& text)
{
    GraphNode node;
    node.role = GraphNode::Role::Linked;
    node.text = text;
    graph.add(std::move(node));
}

NodeEffect& VideoFilterContext::recordEffect()
{
    if (graph.nodes.size() <= recordNodes)
        graph.addFilter(QString());
    return graph.nodes.back().effect;
}

void VideoFilterContext::sizeTakeOver()
{
    sourceSize = false;
    if (build.VideoSizePart.size() >= 2) {
        if (sizeKind.isEmpty() && build.VideoSizeStands)
            sizeKind = kind;
        build.VideoCodecPiece = removeFirst(build.VideoCodecPiece, build.VideoSizePart);
        build.VideoSizeStands = false;
        // The size the filters set stands in for the part's, and so does
        // its own cut to the encoder's sides.
        if (!build.VideoSizeNote.isEmpty())
            build.WrittenOtherwiseNotes.removeOne(build.VideoSizeNote);
    }
    pictureChanged = true;
    if (!pictureTold)
        picture.reset();
}

void VideoFilterContext::setPicture(std::optional<PictureSize> size)
{
    picture = size;
    pictureTold = true;
    pictureChanged = true;
}

namespace {

// The source's sample aspect ratio as the filters get its pictures ("SAR
// 64:45" gives 64/45); 1 where it is not told.
double sourceSampleAspect(const BatchItem& item)
{
    static const QRegularExpression sar(QStringLiteral("SAR\\s+(\\d+):(\\d+)"),
                                        QRegularExpression::CaseInsensitiveOption);
    const auto match = sar.match(outputPictureSarDar(item));
    const double num = match.hasMatch() ? match.captured(1).toDouble() : 0;
    const double den = match.hasMatch() ? match.captured(2).toDouble() : 0;
    return num > 0 && den > 0 ? num / den : 1.0;
}

// How many pixels a side of the source's pictures counts its chroma
// samples by (2 for 4:2:0's two sides, 4:2:2's width): the step of a
// crop's or a pad's sides. A source whose format is not told is taken for
// 4:2:0, as most are.
int chromaStep(const QString& format, bool width)
{
    const QString f = format.trimmed().toLower();
    if (f.isEmpty() || f.contains(QLatin1String("420")) || f.startsWith(QLatin1String("nv12"))
        || f.startsWith(QLatin1String("nv21")) || f.startsWith(QLatin1String("p010")))
        return 2;
    if (f.contains(QLatin1String("410")))
        return 4;
    if (f.contains(QLatin1String("411")))
        return width ? 4 : 1;
    if (f.contains(QLatin1String("422")) || f.startsWith(QLatin1String("yuyv")) || f.startsWith(QLatin1String("uyvy"))
        || f.startsWith(QLatin1String("nv16")))
        return width ? 2 : 1;
    return 1;
}

} // namespace

void VideoFilterContext::squarePixels()
{
    if (!sampleAspect)
        picture.reset();
    else if (picture && *sampleAspect != 1.0)
        picture->width = std::trunc(picture->width * *sampleAspect + 1e-6);
    sampleAspect = 1.0;
}

void VideoFilterContext::scaleTo(std::optional<PictureSize> size)
{
    if (sampleAspect && picture && size && picture->width > 0 && picture->height > 0 && size->width > 0
        && size->height > 0)
        sampleAspect = *sampleAspect * (size->height * picture->width) / (size->width * picture->height);
    else if (!(picture && size && picture->width == size->width && picture->height == size->height))
        sampleAspect.reset();
    setPicture(size);
}

void VideoFilterContext::quarterTurned()
{
    if (picture)
        setPicture(PictureSize{picture->height, picture->width});
    if (sampleAspect && *sampleAspect > 0)
        sampleAspect = 1.0 / *sampleAspect;
}

namespace {

// The value of the last `option` the piece writes (" -c:v prores ... ");
// empty where it writes none.
QString lastOptionValue(const QString& piece, const QString& option)
{
    // The piece's words, each option followed by its value; read word by
    // word (the rows' summaries ask for it on every paint).
    QStringView value;
    const qsizetype size = piece.size();
    const auto wordFrom = [&](qsizetype& at) {
        while (at < size && piece.at(at).isSpace())
            ++at;
        const qsizetype start = at;
        while (at < size && !piece.at(at).isSpace())
            ++at;
        return QStringView(piece).mid(start, at - start);
    };
    qsizetype at = 0;
    while (at < size) {
        const QStringView word = wordFrom(at);
        if (word.isEmpty() || word != option)
            continue;
        const QStringView next = wordFrom(at);
        if (!next.isEmpty())
            value = next;
    }
    return value.toString();
}

} // namespace

QString VideoFilterContext::cutFormat() const
{
    const QString written = lastOptionValue(build.VideoCodecPiece, QStringLiteral("-pix_fmt"));
    return written.isEmpty() ? item.VideoPixelFormat : written;
}

int VideoFilterContext::subsampledStep(bool width) const
{
    return chromaStep(cutFormat(), width);
}

double VideoFilterContext::subsampledWidth(double width) const
{
    const double step = subsampledStep(true);
    return std::floor(std::trunc(width) / step) * step;
}

double VideoFilterContext::subsampledHeight(double height) const
{
    const double step = subsampledStep(false);
    return std::floor(std::trunc(height) / step) * step;
}

int VideoFilterContext::writtenStep(bool width) const
{
    const auto video = item.video();
    const int output = evenSizes() ? 2 : chromaStep(video ? video->PixelFormat : QString(), width);
    return std::max(chromaStep(item.VideoPixelFormat, width), output);
}

void VideoFilterContext::aspectTakeOver()
{
    const auto video = item.video();
    if (video && (video->aspectratio == 0 || video->aspectratio == 1) && !build.VideoAspectPart.isEmpty())
        build.VideoCodecPiece = removeFirst(build.VideoCodecPiece, build.VideoAspectPart);
}

namespace {

// The source's rate, written as the output's where the rate choice is
// "Original", leaves the line: a filter makes the pictures' rate.
void sourceRateOut(CommandLineBuild& build)
{
    if (build.VideoSourceRatePart.isEmpty())
        return;
    build.VideoCodecPiece = removeFirst(build.VideoCodecPiece, build.VideoSourceRatePart);
    build.VideoRateWritten.clear();
    build.WrittenFrameRate = 0;
}

} // namespace

void VideoFilterContext::rateTakeOver(int keptOneIn, int each)
{
    NodeEffect& effect = recordEffect();
    if (keptOneIn > 0 || each > 1) {
        effect.keptOneIn = std::max(1, keptOneIn);
        effect.picturesEach = std::max(1, each);
    } else {
        effect.countUntold = true;
    }
    sourceRateOut(build);
}

void VideoFilterContext::rateMadeAt(double rate, int endFrames)
{
    NodeEffect& effect = recordEffect();
    effect.makesRate = rate;
    effect.rateEndFrames = endFrames;
    sourceRateOut(build);
}

bool VideoFilterContext::graphHead(const QString& label)
{
    const bool chained = !chainText().isEmpty();
    GraphNode node;
    node.role = GraphNode::Role::Labelled;
    node.text = label;
    graph.add(std::move(node));
    return chained;
}

QString VideoFilterContext::label(const char* name) const
{
    return QLatin1Char('[') + QLatin1String(name) + (position == 0 ? QString() : intText(position)) + QLatin1Char(']');
}

void VideoFilterContext::outputRescale(bool keepAspect)
{
    // The size the record writes, where it chooses one.
    const auto video = item.video();
    if (video && (number(video->resolutionX) != 0 || number(video->resolutionY) != 0)) {
        if (const std::optional<PictureSize> size = writtenPictureSize(*video, item)) {
            append(QLatin1String("scale=") + numText(size->width) + QLatin1Char(':') + numText(size->height));
            scaleTo(size);
            return;
        }
    }
    if (keepAspect)
        return;
    if (!outputPictureResolution(item).contains(QLatin1Char('x'), Qt::CaseInsensitive))
        return;
    append(QLatin1String("scale=") + intText(sourceWidth()) + QLatin1Char(':') + intText(sourceHeight()));
    scaleTo(PictureSize{double(sourceWidth()), double(sourceHeight())});
}

bool VideoFilterContext::evenSizes() const
{
    const auto video = item.video();
    const QString format = video ? video->PixelFormat : QString();
    return format.isEmpty() || sameText(format, QStringLiteral("Default")) || format.contains(QLatin1String("420"));
}

// The source's size as the filters get its pictures (turned by its
// rotation).
qint64 VideoFilterContext::sourceWidth() const
{
    const QString resolution = outputPictureResolution(item);
    const qsizetype x = resolution.indexOf(QLatin1Char('x'), 0, Qt::CaseInsensitive);
    return x < 0 ? 0 : qint64(number(resolution.left(x)));
}

qint64 VideoFilterContext::sourceHeight() const
{
    const QString resolution = outputPictureResolution(item);
    const qsizetype x = resolution.indexOf(QLatin1Char('x'), 0, Qt::CaseInsensitive);
    return x < 0 ? 0 : qint64(number(resolution.mid(x + 1)));
}

namespace {

// ":color=0xRRGGBB", nothing for black.
QString borderColour(Color colour)
{
    if (colour.rgb() == 0)
        return QString();
    return QLatin1String(":color=0x") + filtertext::hexColour(colour);
}

void padding(VideoFilterContext& c, const FilterObject& f)
{
    const QString colour = borderColour(f.PadBorderColor);
    // The pad to a frame of `ratio`: as wide as the picture or as its
    // height at the ratio, a pixel more, and as high as that width gives.
    const auto padToRatio = [&c](double ratio) {
        c.squarePixels();
        if (!c.picture)
            return;
        const double width = std::max(c.picture->width, c.picture->height * ratio) + 1;
        c.setPicture(PictureSize{c.subsampledWidth(width), c.subsampledHeight(std::trunc(width / ratio))});
    };
    if (f.PadAutoto196) {
        c.append(QLatin1String("scale=iw*sar:ih,pad=max(iw\\,ih*(16/9))+1:ow/(16/9):(ow-iw)/2:(oh-ih)/2") + colour);
        c.build.AspectOverridePiece += QLatin1String(" -aspect 16:9");
        padToRatio(16.0 / 9.0);
    }
    if (f.PadAutoto43) {
        c.append(QLatin1String("scale=iw*sar:ih,pad=max(iw\\,ih*(4/3))+1:ow/(4/3):(ow-iw)/2:(oh-ih)/2") + colour);
        c.build.AspectOverridePiece += QLatin1String(" -aspect 4:3");
        padToRatio(4.0 / 3.0);
    }
    if (f.PadCustom) {
        c.append(QLatin1String("pad=in_w+") + intText(f.PadRight + f.PadLeft) + QLatin1String(":in_h+")
                 + intText(f.PadBottom + f.PadTop) + QLatin1Char(':') + intText(f.PadLeft) + QLatin1Char(':')
                 + intText(f.PadTop) + colour);
        if (c.picture)
            c.setPicture(PictureSize{c.subsampledWidth(c.picture->width + double(f.PadRight + f.PadLeft)),
                                     c.subsampledHeight(c.picture->height + double(f.PadBottom + f.PadTop))});
        else
            c.setPicture(std::nullopt);
        if (f.PadRescaleResolution)
            c.outputRescale(f.PadKeepAspectRatio);
        c.sizeTakeOver();
        c.aspectTakeOver();
    }
}

void cropping(VideoFilterContext& c, const FilterObject& f)
{
    const QString square = f.CropSquareType == 0 ? QStringLiteral("scale=iw*sar:ih,") : QString();
    // The picture made square first where the mode asks it, then cut: the
    // sides whole samples of the chroma of the source and of the output.
    // What the cut leaves past them: the edges' crop cuts it too.
    double extraWidth = 0;
    double extraHeight = 0;
    const auto cut = [&](const auto& side) {
        if (f.CropSquareType == 0)
            c.squarePixels();
        if (!c.picture) {
            c.setPicture(std::nullopt);
            return;
        }
        const auto [width, height] = side(*c.picture);
        const auto written = [](double value, int step) { return std::floor(std::trunc(value) / step) * step; };
        const PictureSize kept{written(width, c.writtenStep(true)), written(height, c.writtenStep(false))};
        extraWidth = std::trunc(width) - kept.width;
        extraHeight = std::trunc(height) - kept.height;
        c.setPicture(kept);
    };
    // The centred cut to `ratio`: the picture's width or its height at the
    // ratio, and the height that width gives.
    const auto toRatio = [](double ratio) {
        return [ratio](const PictureSize& in) {
            const double width = std::min(in.width, in.height * ratio);
            return std::pair{width, width / ratio};
        };
    };
    switch (f.CropMode) {
    case 2:
        c.append(square + QLatin1String("crop=min(iw\\,ih*(4/3)):ow/(4/3)"));
        cut(toRatio(4.0 / 3.0));
        c.sizeTakeOver();
        c.aspectTakeOver();
        c.build.AspectOverridePiece += QLatin1String(" -aspect 4:3");
        break;
    case 3:
        c.append(square + QLatin1String("crop=min(iw\\,ih*(16/9)):ow/(16/9)"));
        cut(toRatio(16.0 / 9.0));
        c.sizeTakeOver();
        c.aspectTakeOver();
        c.build.AspectOverridePiece += QLatin1String(" -aspect 16:9");
        break;
    case 4:
        // The crop rounds its sides to the chroma of the pictures it is
        // given, which may be finer than the output's (a 4:2:2 source
        // written as 4:2:0 would reach the encoder a line too high): the
        // line cuts what the sides' rounding takes off itself, on the far
        // edges.
        cut([&](const PictureSize& in) {
            return std::pair{in.width - double(f.CropLeft + f.CropRight), in.height - double(f.CropTop + f.CropBottom)};
        });
        c.append(square + QLatin1String("crop=in_w-") + intText(f.CropLeft + f.CropRight + qint64(extraWidth))
                 + QLatin1String(":in_h-") + intText(f.CropTop + f.CropBottom + qint64(extraHeight)) + QLatin1Char(':')
                 + intText(f.CropLeft) + QLatin1Char(':') + intText(f.CropTop));
        c.sizeTakeOver();
        c.aspectTakeOver();
        break;
    case 0:
    case 1:
        c.append(QString::fromUtf16(engine::MarkerDetectedCropSize));
        c.item.checkCropDetectSize = true;
        c.item.checkSquareType = f.CropSquareType;
        c.item.checkMode = f.CropMode;
        c.item.checkCropAutoType = f.CropMode == 0 ? 0 : 1;
        c.item.checkCropModulus = f.CropModulus;
        c.item.checkCropThreshold = f.CropModeThreshold;
        c.item.checkCropReset = f.CropModeReset;
        c.sizeTakeOver();
        c.aspectTakeOver();
        break;
    default:
        break;
    }
    if (f.CropRescaleResolution)
        c.outputRescale(false);
}

void padFrames(VideoFilterContext& c, const FilterObject& f)
{
    QString text = QLatin1String("tpad=start=") + intText(f.tPadStartFrames)
        + (f.tPadKindFramesStart == 0 ? QLatin1String(":start_mode=add") : QLatin1String(":start_mode=clone"));
    if (f.tPadEndFrames >= 1)
        text += QLatin1String(":stop=") + intText(f.tPadEndFrames)
            + (f.tPadKindFramesEnd == 0 ? QLatin1String(":stop_mode=add") : QLatin1String(":stop_mode=clone"));
    NodeEffect effect;
    effect.countUntold = true;
    effect.lengthUntold = true;
    c.append(text, effect);
}

using namespace videokinds;

// Every video filter kind by its display name.
const FilterKindEntry<VideoFilterKindStep> kinds[] = {
    {"Padding", padding},
    {"Cropping", cropping},
    {"Telecine", telecine},
    {"Yadif", yadif},
    {"Zscale", zscale},
    {"Kernel Deinterlacing", kerndeint},
    {"Temporal Field Interlacing", tinterlace},
    {"(De)interleave Fields", interleaveFields},
    {"Denoise Frames (2D DCT)", dctdnoiz},
    {"Scale", scale},
    {"Render Timecode", renderTimecode},
    {"Color Balance", colorBalance},
    {"Convert Color Matrix", colorMatrix},
    {"Dejudder", dejudder},
    {"Boxblur", boxblur},
    {"(Un)Sharpen", unsharp},
    {"3D Denoise", hqdn3d},
    {"Overcompl.Wavelet Denoiser", owdenoise},
    {"Overlay", overlay},
    {"Video Fade-In/Out", fade},
    {"Rotate", rotate},
    {"Motion-compensation Deinterlacing", mcdeint},
    {"Enhanced LBG", elbg},
    {"Edge Detect", edgeDetect},
    {"Deblock", deblock},
    {"Draw Text", drawText},
    {"Color Curves", colorCurves},
    {"Color Histogram EQ", histogramEq},
    {"W3F Deinterlacing Filter", w3fdif},
    {"Vignette", vignette},
    {"Set PTS", setPts},
    {"Fieldorder", fieldOrder},
    {"FramePack (3D)", framePack},
    {"Convert Stereo 3D", stereo3d},
    {"Delogo", delogo},
    {"Color EQ Adjustment", colorEq},
    {"Smart Blur", smartBlur},
    {"Video Stabilization", vidStab},
    {"Time Cutter", timeCutter},
    {"Deshake", deshake},
    {"Frame Rate (by Interpolating)", framerate},
    {"Framestep", framestep},
    {"LUT 3D", lut3d},
    {"HQ magnification/scaling", hqx},
    {"Set SAR", setSar},
    {"Set DAR", setDar},
    {"Detelecine", detelecine},
    {"Ad.Temp.Averaging Denoiser", atadenoise},
    {"Gradfun", gradfun},
    {"Video Reverse", reverse},
    {"Pixel Format", pixelFormat},
    {"Extract Field", extractField},
    {"Denoise NL Means", nlmeans},
    {"Normalize", normalize},
    {"MPDecimate", mpdecimate},
    {"Background Blur", backgroundBlur},
    {"Color Space", colorSpace},
    {"Frame Rate Motion Interpolation", minterpolate},
    {"Deinterlace Neural Network", nnedi},
    {"Remove Grain", removegrain},
    {"Bob Weaver Deinterlacing", bwdif},
    {"vaguedenoiser", vaguedenoiser},
    {"Pad Frames", padFrames},
    {"Block-Matching Denoiser", bm3d},
    {"Vibrance", vibrance},
    {"Deflicker", deflicker},
    {"Convert 360 Video", v360},
    {"Tonemap", tonemap},
    {"Decimate", decimate},
};

} // namespace

VideoFilterKindStep videoFilterKindFor(const QString& filterType)
{
    return filterKindStep(kinds, filterType);
}

namespace {

// A size row the filters set another size in place of, which the line
// therefore does not write: the row's notes say so. A disc target's own
// size stands in for the row's, which is not lost then.
void noteSizeRowNotWritten(const VideoFilterContext& c)
{
    const std::optional<PictureSize>& row = c.build.VideoSize;
    if (c.sizeKind.isEmpty() || !row || c.build.VideoSizeStands || !c.build.TargetPiece.isEmpty())
        return;
    if (c.picture && c.picture->width == row->width && c.picture->height == row->height)
        return;
    c.build.WrittenOtherwiseNotes << QStringLiteral("Video Size %1: the %2 filter sets the pictures' size%3")
                                         .arg(row->text(), c.sizeKind,
                                              c.picture ? QLatin1String(", ") + c.picture->text() : QString());
}

// Where the pictures of a whole source end in the graph's time as it
// stands, where the import read its last picture's time from its packets
// (a Matroska, a WebM, a rate that varies): one picture of the source's
// rate after it, as the plan ends them. The source's own timestamps,
// where the line keeps them, start at 0 as a Matroska's and an MP4's do;
// a transport or program stream's start past it. nullopt for a trim,
// beside such a stream's own timestamps, in a mode of its own and behind a
// filter that does not tell its time.
std::optional<double> untrimmedPicturesEnd(const VideoFilterContext& c)
{
    const BatchItem& item = c.item;
    const WrittenSpan span = writtenSpan(item);
    if (!item.sourceLastPicture || span.length || span.start.value_or(0.0) > 0
        || (c.build.CopiesTimestamps && seeksOnlyToPackets(item)) || !c.build.request.mode.isEmpty()
        || c.graph.lengthUntold())
        return std::nullopt;
    const std::optional<double> scale = c.graph.timeScale();
    if (!scale || !(*scale > 0))
        return std::nullopt;
    const double rate = number(item.VideoFPS);
    return (*item.sourceLastPicture + (rate > 0 ? 1.0 / rate : 0.04)) * *scale;
}

// Where a cut after the rate step ends the ticks before `end`: trim takes
// its end to the nearest tick of the step's time base and drops the
// pictures from there on, so an end a little past a tick (a whole file
// whose picture starts 0.02 s after its sound, at one a second) would
// lose that tick's picture. The end is told at the first tick at or after
// it, but for an end within a millisecond past a tick (a Matroska's or an
// FLV's times, stored in whole ones), which shows no picture from there.
// `rate` is the step's, "25" or "24000/1001".
double tickEnd(double end, const QString& rate)
{
    const std::optional<RateParts> parts = rateParts(rate);
    if (!parts)
        return end;
    const double num = parts->numerator;
    const double den = parts->denominator;
    return std::ceil((end - 0.001) * num / den - 1e-6) * den / num;
}

// The line encodes the picture (it is neither copied nor left out).
bool encodesPicture(const CommandLineBuild& build)
{
    return build.item.video() && !build.VideoPassthru && !build.VideoEncoder.isEmpty()
        && build.VideoEncoder != QLatin1String("copy");
}

// A transport stream (a broadcast or camera recording), or a source whose
// pictures' times step back (read at the import), whose picture is
// encoded: its clock may jump inside one recording, and the chain closes
// the jumps before any other filter sees the frames' times.
bool closesClockJumps(const CommandLineBuild& build)
{
    const BatchItem& item = build.item;
    if (!item.sourcePath || !encodesPicture(build))
        return false;
    if (item.sourceTimesStepBack)
        return true;
    static const QStringList extensions{QStringLiteral("ts"),  QStringLiteral("mts"), QStringLiteral("m2ts"),
                                        QStringLiteral("m2t"), QStringLiteral("tp"),  QStringLiteral("trp")};
    const QString extension = item.sourcePath->extension();
    return std::any_of(extensions.begin(), extensions.end(), [&](const QString& e) { return sameText(extension, e); });
}

// The kinds that move the pictures in time (a new speed, frames put in
// ahead of them, the order turned round): after them a picture's time is no
// longer the source's.
bool retimesPictures(const QString& kind)
{
    return sameText(kind, QStringLiteral("Set PTS")) || sameText(kind, QStringLiteral("Pad Frames"))
        || sameText(kind, QStringLiteral("Video Reverse"));
}

// An encoder or muxer of a few sizes of its own (DNxHD, DV, GXF's PAL and
// NTSC frames) takes the size the line would write, one of those the rules
// offer it, however the filters changed the pictures: they are scaled to it
// in the end, and the row says so.
void scaleToOwnSize(VideoFilterContext& c, const QString& coder, const QString& reason)
{
    const std::optional<PictureSize>& own = c.build.VideoSize;
    if (!own || !c.pictureChanged || (c.picture && c.picture->width == own->width && c.picture->height == own->height))
        return;
    c.append(QStringLiteral("scale=%1:%2").arg(numText(own->width), numText(own->height)));
    c.build.WrittenOtherwiseNotes << QStringLiteral("Video Size %1: %2 codes pictures of its own sizes only%3")
                                         .arg(c.picture ? c.picture->text() : own->text(), coder,
                                              reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason));
    c.setPicture(own);
}

// The pictures as the filters leave them, cut to the sides the encoder
// takes (ProRes codes widths of two pixels' steps only: an odd crop of a
// 4:4:4 picture stopped it at its start). ffmpeg scales to a size the
// video piece still writes itself, and a disc or DV frame has its own.
void cutToEncoderSizes(VideoFilterContext& c)
{
    const CommandLineBuild& build = c.build;
    if (!encodesPicture(build) || !build.PictureFitFilter.isEmpty() || !build.TargetPiece.isEmpty()
        || build.VideoSizeStands)
        return;
    const QString& encoder = build.VideoEncoder;
    if (encoder.isEmpty())
        return;
    const SizeRule rule = encoderSizeRule(encoder, c.cutFormat());
    if (rule.ownSizes || takesStandardSizesOnly(build.item.EncodeContainer)) {
        scaleToOwnSize(c, rule.ownSizes ? encoder : build.item.EncodeContainer.toUpper(), rule.reason);
        return;
    }
    if (rule.any())
        return;
    if (!c.picture) {
        // A size the build cannot tell: cut where the encoder asks more than
        // the format's own chroma samples, which the filters that make such
        // sizes keep to themselves.
        if (rule.widthStep > c.subsampledStep(true) || rule.heightStep > c.subsampledStep(false))
            c.append(QStringLiteral("crop=trunc(iw/%1)*%1:trunc(ih/%2)*%2").arg(rule.widthStep).arg(rule.heightStep));
        return;
    }
    const PictureSize cut{std::floor(c.picture->width / rule.widthStep) * rule.widthStep,
                          std::floor(c.picture->height / rule.heightStep) * rule.heightStep};
    if (cut.width == c.picture->width && cut.height == c.picture->height)
        return;
    c.append(QStringLiteral("crop=%1:%2").arg(numText(cut.width), numText(cut.height)));
    c.build.WrittenOtherwiseNotes << QStringLiteral("Video Size %1: %2 codes %3 pictures (%4)")
                                         .arg(c.picture->text(), encoder, cut.text(), rule.reason);
    c.setPicture(cut);
}

} // namespace

namespace {

// The place the subtitle burnt in takes in the chain, its pictures' size
// there kept for a subtitle scaled to them.
void placePictureBurn(VideoFilterContext& c)
{
    PictureBurn burn = *c.build.ImageSubtitleBurn;
    if (burn.scaled && c.picture && c.picture->whole())
        burn.scaledSize = numText(c.picture->width) + QLatin1Char(':') + numText(c.picture->height);
    c.graph.pictureBurn = burn;
    GraphNode node;
    node.role = GraphNode::Role::PictureBurn;
    c.graph.add(std::move(node));
}

void placeTextBurn(VideoFilterContext& c)
{
    c.graph.textBurn = c.build.HardburnSubtitleFilter;
    GraphNode node;
    node.role = GraphNode::Role::TextBurn;
    c.graph.add(std::move(node));
}

} // namespace

QString BuildVideoFilterChain(CommandLineBuild& build)
{
    BatchItem& item = build.item;
    build.AspectOverridePiece.clear();
    VideoFilterContext context{build, item};
    if (const PictureSize source = sourcePictureSize(item); source.whole())
        context.picture = source;
    context.sampleAspect = sourceSampleAspect(item);
    // A picture subtitle is drawn for the source's frame at the source's
    // times: it is laid on the pictures as they come from the source, and
    // every filter after it (crop, rotate, scale, pad, a new speed) takes it
    // along with the picture it belongs to. A deinterlacer that heads the
    // list goes first, so that the subtitle's sharp edges are not taken for
    // interlaced lines.
    const bool leadingDeinterlacer = !item.EncodeFilterObjects.empty()
        && sameText(requireObject(item.EncodeFilterObjects.front(), "null filter record").filterType,
                    QStringLiteral("Yadif"));
    // A trim decoded from ahead of its span: the filters get the span's
    // pictures from its start (trimmed_span.h). The subtitle, timed as the
    // source is, is laid on before.
    const std::optional<SpanLead> lead = encodesPicture(build) ? spanLead(build) : std::nullopt;
    bool imageBurnPlaced = !build.ImageSubtitleBurn;
    if (!imageBurnPlaced && (!leadingDeinterlacer || lead)) {
        placePictureBurn(context);
        imageBurnPlaced = true;
    }
    if (closesClockJumps(build))
        context.append(engine::clockJumpsClosedFilter());
    if (lead)
        context.graph.add(spanHeadNode(*lead, false));
    // Where the span ends, for a filter that takes its whole stream.
    const size_t spanEndAt = context.graph.nodes.size();
    // A text subtitle is rendered on the pictures as the filters leave them,
    // the last of the chain, but ahead of any filter that moves them in time:
    // its cues are timed to the source's pictures.
    bool textBurnPlaced = build.HardburnSubtitleFilter.isEmpty();
    for (size_t i = 0; i < item.EncodeFilterObjects.size(); ++i) {
        const FilterObject& filter = requireObject(item.EncodeFilterObjects[i], "null filter record");
        context.position = qint64(i);
        context.kind = filter.filterType;
        context.pictureTold = false;
        if (!textBurnPlaced && retimesPictures(filter.filterType)) {
            placeTextBurn(context);
            textBurnPlaced = true;
        }
        context.recordNodes = context.graph.nodes.size();
        if (const VideoFilterKindStep step = videoFilterKindFor(filter.filterType))
            step(context, filter);
        if (!imageBurnPlaced) {
            placePictureBurn(context);
            imageBurnPlaced = true;
        }
    }
    // The seek before the input starts the pictures at the span's start,
    // and the length after the output ends what the filters give: a filter
    // that takes its whole stream (a reversal) gets the span's end first.
    // It ends with the last picture the length after the output keeps,
    // the last that ends within the span.
    if (const std::optional<double> length = writtenSpan(item).length;
        !lead && length && encodesPicture(build) && build.request.mode.isEmpty() && context.graph.takesWholeStream()) {
        const double rate = number(item.VideoFPS);
        const double pictures = rate > 0 ? std::floor(*length * rate + 1e-6) / rate : *length;
        context.graph.nodes.insert(context.graph.nodes.begin() + std::ptrdiff_t(spanEndAt),
                                   spanEndNode(pictures, false));
    }
    cutToEncoderSizes(context);
    // The picture as the filters leave it goes into the output's frame.
    context.append(build.PictureFitFilter);
    if (!build.PictureFitFilter.isEmpty())
        context.setPicture(build.VideoSize);
    // Frames made at the rate written: a rate of the row's own, and the
    // source's where the filters changed the pictures' speed, whose lengths
    // the sync would take as they were before. The rate filter repeats the
    // last picture up to the time its stream ends at, which a trim in the
    // graph leaves where the decoder stopped, not where the span does: a
    // span cut in the graph ends the repeats at its length. The plan counts
    // the pictures by the rate written (WrittenFrameRate), the one the step
    // is made at.
    // A line that keeps the source's timestamps gives the step the span's
    // kept times: its ticks count from the span's first, not from 0 (the
    // rate filter's own ticks are whole ones of the rate from 0, which
    // would show the span's first picture at the tick after it, or at none
    // within a short span). The step runs on the span's time from 0, and
    // the kept times are given back after it, in ticks fine enough to
    // hold them.
    QString rateStep = build.FrameRateFilter;
    build.FrameRateOrigin.reset();
    build.FrameRateEnd.reset();
    if (build.CopiesTimestamps && !rateStep.isEmpty()) {
        const double origin = lead && lead->keptStart ? *lead->keptStart : writtenSpan(item).start.value_or(0.0);
        if (origin > 0)
            build.FrameRateOrigin = RoundToDecimals(origin, 1000000);
    }
    if (const QString& rate = build.VideoRateWritten;
        rateStep.isEmpty() && build.WrittenFrameRate > 0 && !rate.isEmpty() && context.graph.timeScale() != 1.0)
        rateStep = frameRateFilterText(rate);
    if (!rateStep.isEmpty()) {
        // A span cut out of the source runs from 0 where the step sees it,
        // but its first picture need not stand at 0 (a picture that starts
        // a little after its sound, a source whose pictures fall between
        // the span's start and the next): the rate filter would begin its
        // ticks at the one after that picture, 10 s on at 0.1 a second,
        // past a short span. Counted from 0, the first tick shows the
        // span's first picture.
        // So does a whole file's: ffmpeg starts its clock at the file's
        // start, its first stream's, and the picture may start after the
        // sound (a transport stream's, an FLV's or a Matroska's, by the
        // sound encoder's delay): the rate filter would begin at the tick
        // after it, and the file's pictures a tick late. A line that keeps
        // the source's timestamps counts on their own clock.
        const bool wholeOnFileClock = !lead && !keepsSourceTimestamps(build) && build.request.mode.isEmpty()
            && !writtenSpan(item).start && context.graph.timeScale();
        if (lead || writtenSpan(item).start.value_or(0.0) > 0 || wholeOnFileClock)
            rateStep += QLatin1String(":start_time=0");
        std::optional<double> end = context.graph.cutLength();
        if (!end && !lead)
            end = untrimmedPicturesEnd(context);
        // The span from its kept start lasts its length, at the filters'
        // speed, whatever the repeat below carries past it.
        if (const std::optional<double> length = writtenSpan(item).length;
            !end && build.FrameRateOrigin && length && context.graph.timeScale())
            end = *length * *context.graph.timeScale();
        // A source whose last picture stores no length of its own (a
        // Matroska's last block) ends its stream where that picture starts:
        // the rate filter would show it at no tick. A copy of it after it
        // carries the stream past its end, which the cut then keeps; a span
        // that the length after the output ends does so as well.
        if (context.item.sourceLastPicture && (end || writtenSpan(context.item).length))
            rateStep.prepend(QLatin1String("tpad=stop=1:stop_mode=clone,"));
        if (end) {
            // A source whose rate varies tells its last picture's length
            // at one of its rates only: its end is left to the nearest tick.
            const double at = item.sourceHighestFrameRate > 0 ? *end : tickEnd(*end, build.VideoRateWritten);
            build.FrameRateEnd = RoundToDecimals(at, 1000000);
            rateStep += QLatin1String(",trim=end=") + numText(*build.FrameRateEnd);
        }
        if (const std::optional<double> origin = build.FrameRateOrigin) {
            const QString shift = numText(*origin) + QLatin1String("/TB");
            rateStep = QLatin1String("setpts=PTS-") + shift + QLatin1Char(',') + rateStep
                + QLatin1String(",settb=AVTB,setpts=PTS+") + shift;
        } else if (lead && spanTailWritten(*lead)) {
            // The rate filter counts in ticks of the rate: the lead the
            // span's tail gives back (3 s at 0.1 a second, 0.3 of a tick)
            // would be rounded to whole ones, and the output's seek then
            // drop the picture moved ahead of it, or keep it moved.
            rateStep += QLatin1String(",settb=AVTB");
        }
        context.append(rateStep);
        build.FrameRateStep = rateStep;
    }
    if (!textBurnPlaced)
        placeTextBurn(context);
    if (lead && spanTailWritten(*lead))
        context.graph.add(spanTailNode(*lead, false));
    build.FiltersChangePictureSize = context.pictureChanged;
    build.FilteredPicture = context.picture;
    noteSizeRowNotWritten(context);
    build.VideoGraph = context.graph;
    const QString text = build.VideoGraph.text();
    if (text.isEmpty())
        return QString();
    if (build.VideoGraph.isGraph())
        return QLatin1String(" -filter_complex ") + argText(text);
    return QLatin1String(" -vf ") + argText(text);
}

} // namespace kestrova
