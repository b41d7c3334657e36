/*
 * Builds the ffmpeg video filter argument of one batch item from its filter records.
 * BuildVideoFilterChain looks up a step for each record by its kind, and the steps add their
 * expressions to a shared VideoFilterContext in list order. The steps also edit state outside the
 * context: they add to AspectOverridePiece, cut the size and aspect parts out of VideoCodecPiece,
 * and store crop-detection settings in the item. VideoCodecPiece and its two parts therefore have
 * to be filled in before the chain is built.
 */
#include "cmdline/video_filters.h"

#include "batch/module_state.h"
#include "batch/text_compare.h"
#include "engine/markers.h"
#include "cmdline/command_line_pieces.h"
#include "cmdline/text_rules.h"

namespace kestrova {

using namespace cmdtext;

// The comma is ffmpeg's separator between the filters of a chain, so each filter gets the pictures
// the one before it made.
void VideoFilterContext::append(const QString& expression)
{
    if (!chain.isEmpty())
        chain += QLatin1Char(',');
    chain += expression;
}

// Once a filter sets the frame size, a size left among the encoder's options would make ffmpeg
// scale the filtered pictures again. A part shorter than two characters counts as no size.
void VideoFilterContext::sizeTakeOver()
{
    if (VideoSizePart.size() >= 2)
        VideoCodecPiece = removeFirst(VideoCodecPiece, VideoSizePart);
}

void VideoFilterContext::aspectTakeOver()
{
    const auto video = item.video();
    if (video && video->aspectratio == 1 && !VideoAspectPart.isEmpty())
        VideoCodecPiece = removeFirst(VideoCodecPiece, VideoAspectPart);
}

// The size chosen in the video record comes first. Without one, the source's size brings the
// pictures back to what they were before a crop or pad, unless keepAspect forbids that stretch.
// The text starts with its own comma, so a filter must already stand in the chain.
void VideoFilterContext::outputRescale(bool keepAspect)
{
    const auto video = item.video();
    if (video && number(video->resolutionX) != 0) {
        appendRaw(QLatin1String(",scale=") + numText(number(video->resolutionX)) + QLatin1Char(':')
                  + numText(number(video->resolutionY)));
        return;
    }
    if (keepAspect)
        return;
    // "1920x1080" is split at the x into 1920 and 1080; a text without an x adds no scale.
    const qsizetype x = item.VideoResolution.indexOf(QLatin1Char('x'), 0, Qt::CaseInsensitive);
    if (x < 0)
        return;
    appendRaw(QLatin1String(",scale=") + numText(number(item.VideoResolution.left(x))) + QLatin1Char(':')
              + numText(number(item.VideoResolution.mid(x + 1))));
}

namespace {

// ":color=0xRRGGBB", nothing for black.
QString borderColour(Color colour)
{
    if (colour.rgb() == 0)
        return QString();
    // Leading zeros have to be put back to get six digits: 0xFF00 gives "ff00", then "00ff00",
    // then 00FF00. The 0x prefix is added after the upper-casing and stays lower case.
    return QLatin1String(":color=0x") + QString::number(colour.rgb(), 16).rightJustified(6, QLatin1Char('0')).toUpper();
}

// The three choices are tested one by one, so a record with several of them set adds several pads
// in this order.
void padding(VideoFilterContext& c, const FilterObject& f)
{
    const QString colour = borderColour(f.PadBorderColor);
    if (f.PadAutoto196) {
        // The scale makes the pixels square first, so that the ratio holds for the picture as
        // shown. For 640x480 the width is max(640, 853.33) + 1 = 854.33 and the height 480.56;
        // without the extra pixel, rounding down could make the frame smaller than the picture.
        // The backslash keeps ffmpeg from reading the comma inside max() as the end of the filter.
        c.append(QLatin1String("scale=iw*sar:ih,pad=max(iw\\,ih*(16/9))+1:ow/(16/9):(ow-iw)/2:(oh-ih)/2") + colour);
        AspectOverridePiece += QLatin1String(" -aspect 16:9");
    }
    if (f.PadAutoto43) {
        c.append(QLatin1String("scale=iw*sar:ih,pad=max(iw\\,ih*(4/3))+1:ow/(4/3):(ow-iw)/2:(oh-ih)/2") + colour);
        AspectOverridePiece += QLatin1String(" -aspect 4:3");
    }
    if (f.PadCustom) {
        // The order is width, height, x, y: 10 left, 20 right and 5 at the top and bottom give
        // "pad=in_w+30:in_h+10:10:5".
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
    // Type 0 squares the pixels ahead of the crop, so that ratios and margins are measured on the
    // picture as shown.
    const QString square = f.CropSquareType == 0 ? QStringLiteral("scale=iw*sar:ih,") : QString();
    switch (f.CropMode) {
    case 2:
        // A 1920x1080 picture keeps min(1920, 1440) = 1440 by 1080, and a 720x1280 one keeps 720
        // by 540. With no position given, ffmpeg centres the crop.
        c.append(square + QLatin1String("crop=min(iw\\,ih*(4/3)):ow/(4/3)"));
        c.sizeTakeOver();
        c.aspectTakeOver();
        AspectOverridePiece += QLatin1String(" -aspect 4:3");
        break;
    case 3:
        c.append(square + QLatin1String("crop=min(iw\\,ih*(16/9)):ow/(16/9)"));
        c.sizeTakeOver();
        c.aspectTakeOver();
        AspectOverridePiece += QLatin1String(" -aspect 16:9");
        break;
    case 4:
        // Margins of 8 left and right and 60 at the top and bottom give
        // "crop=in_w-16:in_h-120:8:60", which leaves 1904x960 of 1920x1080.
        c.append(square + QLatin1String("crop=in_w-") + intText(f.CropLeft + f.CropRight) + QLatin1String(":in_h-")
                 + intText(f.CropTop + f.CropBottom) + QLatin1Char(':') + intText(f.CropLeft) + QLatin1Char(':')
                 + intText(f.CropTop));
        c.sizeTakeOver();
        c.aspectTakeOver();
        break;
    case 0:
    case 1:
        // The crop's size is not known yet, so a marker holds its place in the chain and the
        // settings for the detection go into the item. The squaring is not written here; its type
        // travels along in checkSquareType.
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

// A start of 24 in kind 0 and an end of 12 in another kind give
// "tpad=start=24:start_mode=add:stop=12:stop_mode=clone". The start is written even when it is 0,
// the end from one frame up.
void padFrames(VideoFilterContext& c, const FilterObject& f)
{
    QString text = QLatin1String("tpad=start=") + intText(f.tPadStartFrames)
        + (f.tPadKindFramesStart == 0 ? QLatin1String(":start_mode=add") : QLatin1String(":start_mode=clone"));
    if (f.tPadEndFrames >= 1)
        text += QLatin1String(":stop=") + intText(f.tPadEndFrames)
            + (f.tPadKindFramesEnd == 0 ? QLatin1String(":stop_mode=add") : QLatin1String(":stop_mode=clone"));
    c.append(text);
}

struct KindEntry {
    const char* name;
    VideoFilterKindStep step; // nullptr: Not built yet
};

// Every video filter kind by its display name. Not built yet: the kinds
// without a step, which add nothing to the chain.
const KindEntry kinds[] = {
    {"Padding", padding},
    {"Cropping", cropping},
    {"Telecine", nullptr},
    {"Yadif", nullptr},
    {"Zscale", nullptr},
    {"Kernel Deinterlacing", nullptr},
    {"Temporal Field Interlacing", nullptr},
    {"(De)interleave Fields", nullptr},
    {"Denoise Frames (2D DCT)", nullptr},
    {"Scale", nullptr},
    {"Render Timecode", nullptr},
    {"Color Balance", nullptr},
    {"Convert Color Matrix", nullptr},
    {"Dejudder", nullptr},
    {"Boxblur", nullptr},
    {"(Un)Sharpen", nullptr},
    {"3D Denoise", nullptr},
    {"Overcompl.Wavelet Denoiser", nullptr},
    {"Overlay", nullptr},
    {"Video Fade-In/Out", nullptr},
    {"Rotate", nullptr},
    {"Motion-compensation Deinterlacing", nullptr},
    {"Enhanced LBG", nullptr},
    {"Edge Detect", nullptr},
    {"Deblock", nullptr},
    {"Draw Text", nullptr},
    {"Color Curves", nullptr},
    {"Color Histogram EQ", nullptr},
    {"W3F Deinterlacing Filter", nullptr},
    {"Vignette", nullptr},
    {"Set PTS", nullptr},
    {"Fieldorder", nullptr},
    {"FramePack (3D)", nullptr},
    {"Convert Stereo 3D", nullptr},
    {"Delogo", nullptr},
    {"Color EQ Adjustment", nullptr},
    {"Smart Blur", nullptr},
    {"Video Stabilization", nullptr},
    {"Time Cutter", nullptr},
    {"Deshake", nullptr},
    {"Frame Rate (by Interpolating)", nullptr},
    {"Framestep", nullptr},
    {"LUT 3D", nullptr},
    {"HQ magnification/scaling", nullptr},
    {"Set SAR", nullptr},
    {"Set DAR", nullptr},
    {"Detelecine", nullptr},
    {"Ad.Temp.Averaging Denoiser", nullptr},
    {"Gradfun", nullptr},
    {"Video Reverse", nullptr},
    {"Pixel Format", nullptr},
    {"Extract Field", nullptr},
    {"Denoise NL Means", nullptr},
    {"Normalize", nullptr},
    {"MPDecimate", nullptr},
    {"Background Blur", nullptr},
    {"Color Space", nullptr},
    {"Frame Rate Motion Interpolation", nullptr},
    {"Deinterlace Neural Network", nullptr},
    {"Remove Grain", nullptr},
    {"Bob Weaver Deinterlacing", nullptr},
    {"vaguedenoiser", nullptr},
    {"Pad Frames", padFrames},
    {"Block-Matching Denoiser", nullptr},
    {"Vibrance", nullptr},
    {"Deflicker", nullptr},
    {"Convert 360 Video", nullptr},
    {"Tonemap", nullptr},
    {"Decimate", nullptr},
};

} // namespace

// The answer is nullptr both for an unknown name and for a listed kind without a step, so a caller
// cannot tell the two apart.
VideoFilterKindStep VideoFilterKindFor(const QString& filterType)
{
    for (const KindEntry& kind : kinds)
        if (sameText(filterType, QLatin1String(kind.name)))
            return kind.step;
    return nullptr;
}

QString BuildVideoFilterChain(qint64 index)
{
    batchObject& item = requireObject(BatchItems.at(index), "null batch item");
    // The piece outlives a call and the steps only add to it, so the aspect of the item built
    // before would otherwise stay in it.
    AspectOverridePiece.clear();
    VideoFilterContext context{index, item, QString(), QString()};
    for (size_t i = 0; i < item.EncodeFilterObjects.size(); ++i) {
        const FilterObject& filter = requireObject(item.EncodeFilterObjects[i], "null filter record");
        // A record without a step is passed over, and the rest of the list still builds.
        if (const VideoFilterKindStep step = VideoFilterKindFor(filter.filterType))
            step(context, filter);
    }
    // A whole graph takes the place of the chain, and whatever the other steps appended is
    // dropped.
    if (!context.complexResult.isEmpty())
        return context.complexResult;
    if (context.chain.isEmpty())
        return QString();
    return QLatin1String(" -vf ") + argText(context.chain);
}

} // namespace kestrova
