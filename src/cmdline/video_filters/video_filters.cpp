#include "cmdline/video_filters/video_filters.h"

#include "batch/picture_turn.h"
#include "batch/text_compare.h"
#include "cmdline/common/command_line_build.h"
#include "cmdline/common/filter_kinds.h"
#include "cmdline/common/filter_values.h"
#include "cmdline/common/text_rules.h"
#include "cmdline/video_filters/video_filter_kinds.h"
#include "engine/markers.h"
#include "engine/output_length.h"
#include "records/batch_item.h"
#include "records/filter_record.h"
#include "records/video_record.h"
#include "rules/picture_size.h"

#include <algorithm>

namespace kestrova {

using namespace cmdtext;

void VideoFilterContext::append(const QString& expression)
{
    if (!expression.isEmpty())
        appendFilterExpression(chain, expression);
}

void VideoFilterContext::sizeTakeOver()
{
    sourceSize = false;
    if (build.VideoSizePart.size() >= 2)
        build.VideoCodecPiece = removeFirst(build.VideoCodecPiece, build.VideoSizePart);
}

void VideoFilterContext::aspectTakeOver()
{
    const auto video = item.video();
    if (video && (video->aspectratio == 0 || video->aspectratio == 1) && !build.VideoAspectPart.isEmpty())
        build.VideoCodecPiece = removeFirst(build.VideoCodecPiece, build.VideoAspectPart);
}

void VideoFilterContext::rateTakeOver()
{
    if (!build.VideoSourceRatePart.isEmpty())
        build.VideoCodecPiece = removeFirst(build.VideoCodecPiece, build.VideoSourceRatePart);
}

QString VideoFilterContext::graphText() const
{
    if (graph || chain.isEmpty())
        return chain;
    // A chain whose first filter reads the input by a label (the overlay's)
    // names it [0:v]; any other chain reads it unlabelled.
    if (!inputLabel.isEmpty())
        return QString(chain).replace(inputLabel, QStringLiteral("[0:v]"));
    return QLatin1String("[0:v]") + chain;
}

bool VideoFilterContext::graphHead(const QString& label)
{
    if (chain.isEmpty()) {
        graph = true;
        return false;
    }
    chain = graphText() + label + QLatin1Char(';');
    graph = true;
    return true;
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
            appendRaw(QLatin1String(",scale=") + numText(size->width) + QLatin1Char(':') + numText(size->height));
            return;
        }
    }
    if (keepAspect)
        return;
    if (!outputPictureResolution(item).contains(QLatin1Char('x'), Qt::CaseInsensitive))
        return;
    appendRaw(QLatin1String(",scale=") + intText(sourceWidth()) + QLatin1Char(':') + intText(sourceHeight()));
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
    if (f.PadAutoto196) {
        c.append(QLatin1String("scale=iw*sar:ih,pad=max(iw\\,ih*(16/9))+1:ow/(16/9):(ow-iw)/2:(oh-ih)/2") + colour);
        c.build.AspectOverridePiece += QLatin1String(" -aspect 16:9");
    }
    if (f.PadAutoto43) {
        c.append(QLatin1String("scale=iw*sar:ih,pad=max(iw\\,ih*(4/3))+1:ow/(4/3):(ow-iw)/2:(oh-ih)/2") + colour);
        c.build.AspectOverridePiece += QLatin1String(" -aspect 4:3");
    }
    if (f.PadCustom) {
        c.append(QLatin1String("pad=in_w+") + intText(f.PadRight + f.PadLeft) + QLatin1String(":in_h+")
                 + intText(f.PadBottom + f.PadTop) + QLatin1Char(':') + intText(f.PadLeft) + QLatin1Char(':')
                 + intText(f.PadTop) + colour);
        if (f.PadRescaleResolution)
            c.outputRescale(f.PadKeepAspectRatio);
        c.sizeTakeOver();
        c.aspectTakeOver();
    }
}

void cropping(VideoFilterContext& c, const FilterObject& f)
{
    const QString square = f.CropSquareType == 0 ? QStringLiteral("scale=iw*sar:ih,") : QString();
    switch (f.CropMode) {
    case 2:
        c.append(square + QLatin1String("crop=min(iw\\,ih*(4/3)):ow/(4/3)"));
        c.sizeTakeOver();
        c.aspectTakeOver();
        c.build.AspectOverridePiece += QLatin1String(" -aspect 4:3");
        break;
    case 3:
        c.append(square + QLatin1String("crop=min(iw\\,ih*(16/9)):ow/(16/9)"));
        c.sizeTakeOver();
        c.aspectTakeOver();
        c.build.AspectOverridePiece += QLatin1String(" -aspect 16:9");
        break;
    case 4:
        c.append(square + QLatin1String("crop=in_w-") + intText(f.CropLeft + f.CropRight) + QLatin1String(":in_h-")
                 + intText(f.CropTop + f.CropBottom) + QLatin1Char(':') + intText(f.CropLeft) + QLatin1Char(':')
                 + intText(f.CropTop));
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
    c.append(text);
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

// A transport stream (a broadcast or camera recording) whose picture is
// encoded: its clock may jump inside one recording, and the chain closes
// the jumps before any other filter sees the frames' times.
bool closesClockJumps(const CommandLineBuild& build)
{
    const BatchItem& item = build.item;
    if (!item.sourcePath || !item.video() || build.VideoPassthru
        || build.VideoCodecPiece.contains(QLatin1String(" -c:v copy"))
        || build.VideoCodecPiece.contains(QLatin1String(" -vn")))
        return false;
    static const QStringList extensions{QStringLiteral("ts"),  QStringLiteral("mts"), QStringLiteral("m2ts"),
                                        QStringLiteral("m2t"), QStringLiteral("tp"),  QStringLiteral("trp")};
    const QString extension = item.sourcePath->extension();
    return std::any_of(extensions.begin(), extensions.end(), [&](const QString& e) { return sameText(extension, e); });
}

} // namespace

QString BuildVideoFilterChain(CommandLineBuild& build)
{
    BatchItem& item = build.item;
    build.AspectOverridePiece.clear();
    VideoFilterContext context{build, item};
    if (closesClockJumps(build))
        context.append(engine::clockJumpsClosedFilter());
    for (size_t i = 0; i < item.EncodeFilterObjects.size(); ++i) {
        const FilterObject& filter = requireObject(item.EncodeFilterObjects[i], "null filter record");
        context.position = qint64(i);
        context.kind = filter.filterType;
        if (const VideoFilterKindStep step = videoFilterKindFor(filter.filterType))
            step(context, filter);
    }
    // The picture as the filters leave it goes into the output's frame.
    context.append(build.PictureFitFilter);
    if (context.chain.isEmpty())
        return QString();
    if (context.graph)
        return QLatin1String(" -filter_complex ") + argText(context.chain);
    return QLatin1String(" -vf ") + argText(context.chain);
}

} // namespace kestrova
