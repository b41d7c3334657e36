// Scale, pixel-art magnification, sample and display aspect, pixel format
// and rotation.

#include "batch/text_compare.h"
#include "cmdline/common/filter_values.h"
#include "cmdline/common/text_rules.h"
#include "cmdline/video_filters/video_filter_kinds.h"
#include "records/filter_record.h"

namespace kestrova::videokinds {

using namespace cmdtext;
using filtertext::row;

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
    c.append(QLatin1String("scale=w=") + intText(width) + QLatin1String(":h=") + intText(height)
             + row(interlacing, f.ScaleInterlacingMode) + row(inMatrix, f.ScaleInColorMatrix)
             + row(outMatrix, f.ScaleOutColorMatrix) + row(inRange, f.ScaleInRange) + row(outRange, f.ScaleOutRange)
             + row(aspect, f.ScaleforceOriginalAspectRatio));
    c.sizeTakeOver();
    c.aspectTakeOver();
}

void hqx(VideoFilterContext& c, const FilterObject& f)
{
    c.append(QLatin1String("hqx=") + intText(f.hqxScale + 2));
    c.geometryTakeOver();
}

void setSar(VideoFilterContext& c, const FilterObject& f)
{
    c.append(QLatin1String("setsar=") + filtertext::checkedRatio(f.SetSAR, "Set SAR", "SetSAR")
             + QLatin1String(":max=1000"));
    c.aspectTakeOver();
}

void setDar(VideoFilterContext& c, const FilterObject& f)
{
    c.append(QLatin1String("setdar=") + filtertext::checkedRatio(f.SetDAR, "Set DAR", "SetDAR")
             + QLatin1String(":max=1000"));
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
        c.sizeTakeOver();
        c.aspectTakeOver();
    }
}

} // namespace kestrova::videokinds
