// Scale, pixel-art magnification, sample and display aspect, pixel format
// and rotation.

#include "batch/text_compare.h"
#include "cmdline/common/filter_values.h"
#include "cmdline/common/text_rules.h"
#include "cmdline/video_filters/video_filter_kinds.h"
#include "records/filter_record.h"

#include <algorithm>

namespace kestrova::videokinds {

using namespace cmdtext;
using filtertext::row;

namespace {

// The size ffmpeg's scale filter makes of pictures of `in` for its
// width and height (0 the input's, -1 its aspect kept, -n kept at a
// multiple of n) and its "force_original_aspect_ratio" row (1 decrease, 2
// increase), the fitted sides rounded to multiples of `step` (down for a
// decrease, up for an increase); nullopt where it rests on an input size
// not known.
std::optional<PictureSize> scaledSize(const std::optional<PictureSize>& in, qint64 width, qint64 height,
                                      qint64 keepAspect, qint64 step)
{
    // ffmpeg's rounding of a * b / c: to the nearest, halves up.
    const auto rescale = [](qint64 a, qint64 b, qint64 c) { return c > 0 ? (a * b + c / 2) / c : 0; };
    const qint64 inWidth = in ? qint64(in->width) : 0;
    const qint64 inHeight = in ? qint64(in->height) : 0;
    qint64 w = width == 0 ? inWidth : width;
    qint64 h = height == 0 ? inHeight : height;
    const bool knownInput = inWidth > 0 && inHeight > 0;
    if (!knownInput && (w <= 0 || h <= 0 || keepAspect == 1 || keepAspect == 2))
        return std::nullopt;
    // -n keeps the aspect at a multiple of n.
    const qint64 stepW = w < -1 ? -w : 1;
    const qint64 stepH = h < -1 ? -h : 1;
    if (w < 0 && h < 0) {
        w = inWidth;
        h = inHeight;
    }
    if (w < 0)
        w = rescale(h, inWidth, inHeight * stepW) * stepW;
    if (h < 0)
        h = rescale(w, inHeight, inWidth * stepH) * stepH;
    if (keepAspect == 1 || keepAspect == 2) {
        const qint64 fitW = rescale(h, inWidth, inHeight);
        const qint64 fitH = rescale(w, inHeight, inWidth);
        w = keepAspect == 1 ? std::min(fitW, w) : std::max(fitW, w);
        h = keepAspect == 1 ? std::min(fitH, h) : std::max(fitH, h);
        const qint64 up = keepAspect == 2 ? step - 1 : 0;
        w = (w + up) / step * step;
        h = (h + up) / step * step;
    }
    if (w <= 0 || h <= 0)
        return std::nullopt;
    return PictureSize{double(w), double(h)};
}

} // namespace

void scale(VideoFilterContext& c, const FilterObject& f)
{
    static const char* const interlacing[] = {"", ":interl=1", ":interl=-1"};
    static const char* const inMatrix[] = {"", ":in_color_matrix=bt709", ":in_color_matrix=fcc",
                                           ":in_color_matrix=bt601", ":in_color_matrix=smpte240m"};
    static const char* const outMatrix[] = {"", ":out_color_matrix=bt709", ":out_color_matrix=fcc",
                                            ":out_color_matrix=bt601", ":out_color_matrix=smpte240m"};
    static const char* const inRange[] = {
        "", ":in_range=full", ":in_range=mpeg", ":in_range=jpeg", ":in_range=tv", ":in_range=pc"};
    static const char* const outRange[] = {
        "", ":out_range=full", ":out_range=mpeg", ":out_range=jpeg", ":out_range=tv", ":out_range=pc"};
    static const char* const aspect[] = {"", ":force_original_aspect_ratio=decrease",
                                         ":force_original_aspect_ratio=increase"};
    const qint64 width = f.ScaleWidth == 0 ? c.sourceWidth() : f.ScaleWidth;
    qint64 height = f.ScaleHeight == 0 ? c.sourceHeight() : f.ScaleHeight;
    // "Keep Aspect Ratio" stores -1; -2 keeps the aspect at an even height,
    // which the 4:2:0 encoders need.
    if (height == -1)
        height = -2;
    // A size of its own is 2 to 16384 pixels, and even for the 4:2:0
    // pictures most encoders take.
    const bool subsampled = c.evenSizes();
    for (const auto& [value, field] : {std::pair<qint64, const char*>{width, "ScaleWidth"}, {height, "ScaleHeight"}}) {
        if (value == 0 || (value < 0 && value >= -2)) // unknown, or kept in aspect
            continue;
        filtertext::checkedRange(value, 2, 16384, "Scale", field);
        if (subsampled && value % 2 != 0)
            filtertext::refuse("Scale",
                               QStringLiteral("its %1 value %2 is odd; the 4:2:0 pictures of this output "
                                              "need even sizes.")
                                   .arg(QLatin1String(field))
                                   .arg(value));
    }
    // The size fitted to the picture's shape is made even for those
    // pictures too.
    const bool fitted = f.ScaleforceOriginalAspectRatio == 1 || f.ScaleforceOriginalAspectRatio == 2;
    const qint64 step = fitted && subsampled ? 2 : 1;
    c.append(QLatin1String("scale=w=") + intText(width) + QLatin1String(":h=") + intText(height)
             + row(interlacing, f.ScaleInterlacingMode) + row(inMatrix, f.ScaleInColorMatrix)
             + row(outMatrix, f.ScaleOutColorMatrix) + row(inRange, f.ScaleInRange) + row(outRange, f.ScaleOutRange)
             + row(aspect, f.ScaleforceOriginalAspectRatio)
             + (step > 1 ? QLatin1String(":force_divisible_by=") + intText(step) : QString()));
    c.scaleTo(scaledSize(c.picture, width, height, f.ScaleforceOriginalAspectRatio, step));
    c.sizeTakeOver();
    c.aspectTakeOver();
}

void hqx(VideoFilterContext& c, const FilterObject& f)
{
    c.append(QLatin1String("hqx=") + intText(f.hqxScale + 2));
    if (c.picture)
        c.setPicture(
            PictureSize{c.picture->width * double(f.hqxScale + 2), c.picture->height * double(f.hqxScale + 2)});
    c.geometryTakeOver();
}

void setSar(VideoFilterContext& c, const FilterObject& f)
{
    c.append(QLatin1String("setsar=") + filtertext::checkedRatio(f.SetSAR, "Set SAR", "SetSAR")
             + QLatin1String(":max=1000"));
    c.sampleAspect.reset();
    c.aspectTakeOver();
}

void setDar(VideoFilterContext& c, const FilterObject& f)
{
    c.append(QLatin1String("setdar=") + filtertext::checkedRatio(f.SetDAR, "Set DAR", "SetDAR")
             + QLatin1String(":max=1000"));
    c.sampleAspect.reset();
    c.aspectTakeOver();
}

void pixelFormat(VideoFilterContext& c, const FilterObject& f)
{
    QString format = filtertext::checkedName(f.FormatPixelFormat, "Pixel Format", "FormatPixelFormat").toLower();
    // A misspelt row of older versions of the window.
    if (format == QLatin1String("yuv4444p10le"))
        format = QStringLiteral("yuv444p10le");
    c.append(QLatin1String("format=pix_fmts=") + format);
}

void rotate(VideoFilterContext& c, const FilterObject& f)
{
    if (f.RotateFlipHorizontal)
        c.append(QStringLiteral("hflip"));
    if (f.RotateFlipVertical)
        c.append(QStringLiteral("vflip"));
    if (f.RotateAngle >= 1) {
        // rotate's second positional value is the output width: the
        // interpolation switch is named.
        c.append(QLatin1String("rotate=") + intText(f.RotateAngle) + QLatin1String("*PI/180")
                 + (f.RotateBilinearInterpolation ? QString() : QStringLiteral(":bilinear=0")));
    }
    if (f.RotateTurn == 1 || f.RotateTurn == 2) {
        c.append(f.RotateTurn == 1 ? QStringLiteral("transpose=1") : QStringLiteral("transpose=2"));
        // A quarter turn: the sides change places.
        c.quarterTurned();
        c.sizeTakeOver();
        c.aspectTakeOver();
    }
}

} // namespace kestrova::videokinds
