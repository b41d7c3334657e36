// Colour matrix conversion, 3D lookup tables and the colorspace conversion.

#include "cmdline/common/filter_values.h"
#include "cmdline/video_filters/video_filter_kinds.h"
#include "records/filter_record.h"

namespace kestrova::videokinds {

using filtertext::row;

// Writes the filters that convert between colour standards or apply a lookup table, by joining
// rows of ready option text picked by stored row numbers. Source and destination tables run in
// parallel, so the same row number names the same standard on both sides and a new row has to go
// into both at the same place. The colons are part of the table text, which makes the order of
// joining matter. The full colorspace conversion is the involved one: it takes a preset or single
// options for each side, independently of the other side.
void colorMatrix(VideoFilterContext& c, const FilterObject& f)
{
    // The source rows carry the filter's name and the destination rows a leading colon, so source
    // 0 and destination 1 join to colormatrix=bt709:bt601.
    static const char* const source[] = {"colormatrix=bt709",   "colormatrix=bt601",     "colormatrix=bt470",
                                         "colormatrix=bt470bg", "colormatrix=smpte240m", "colormatrix=smpte170m",
                                         "colormatrix=bt2020",  "colormatrix=fcc"};
    static const char* const destination[] = {":bt709",     ":bt601",     ":bt470",  ":bt470bg",
                                              ":smpte240m", ":smpte170m", ":bt2020", ":fcc"};
    // Names of one matrix: BT.601, BT.470, BT.470BG and SMPTE-170M.
    const auto matrix = [](qint64 rowIndex) {
        // Rows 1, 2, 3 and 5 all fold to 1 and the others stay themselves. Source 1 (bt601)
        // against destination 5 (smpte170m) therefore counts as equal and is refused, while source
        // 0 against destination 5 passes. The folded number serves the comparison alone; the text
        // uses the rows as stored.
        return rowIndex == 1 || rowIndex == 2 || rowIndex == 3 || rowIndex == 5 ? qint64(1) : rowIndex;
    };
    if (matrix(f.ColorMatrixSource) == matrix(f.ColorMatrixDestination))
        filtertext::refuse("Convert Color Matrix",
                           QStringLiteral("its ColorMatrixSource and ColorMatrixDestination name the same matrix, "
                                          "which leaves nothing to convert."));
    c.append(row(source, f.ColorMatrixSource) + row(destination, f.ColorMatrixDestination));
}

void lut3d(VideoFilterContext& c, const FilterObject& f)
{
    static const char* const interpolation[] = {":interp=nearest", ":interp=trilinear", ":interp=tetrahedral"};
    // Without a table file there is nothing to apply, and the filter is left out without a
    // message.
    if (!f.LUT3DFile)
        return;
    c.append(QLatin1String("lut3d=") + filtertext::pathValue(f.LUT3DFile) + row(interpolation, f.LUT3DMode));
}

void colorSpace(VideoFilterContext& c, const FilterObject& f)
{
    // Row 0 is empty in both preset tables and means that the side is described by its single
    // options instead.
    static const char* const inPreset[] = {
        "",           "iall=bt470m",    "iall=bt470bg",   "iall=bt601-6-525", "iall=bt601-6-625",
        "iall=bt709", "iall=smpte170m", "iall=smpte240m", "iall=bt2020"};
    static const char* const outPreset[] = {
        "",          "all=bt470m",    "all=bt470bg",   "all=bt601-6-525", "all=bt601-6-625",
        "all=bt709", "all=smpte170m", "all=smpte240m", "all=bt2020"};
    // The input space rows have no leading colon, because they come first after the equals sign or
    // after the colon that follows an output preset. The output space rows have one, because an
    // input preset or the input options always stand before them.
    static const char* const inSpace[] = {"ispace=bt709",     "ispace=fcc",   "ispace=bt470bg",  "ispace=smpte170m",
                                          "ispace=smpte240m", "ispace=ycgco", "ispace=bt2020ncl"};
    static const char* const outSpace[] = {":space=bt709",     ":space=fcc",   ":space=bt470bg",  ":space=smpte170m",
                                           ":space=smpte240m", ":space=ycgco", ":space=bt2020ncl"};
    static const char* const inTransfer[] = {
        ":itrc=bt709",     ":itrc=bt470m",    ":itrc=bt470bg",  ":itrc=gamma22",      ":itrc=gamma28",
        ":itrc=smpte170m", ":itrc=smpte240m", ":itrc=srgb",     ":itrc=iec61966-2-1", ":itrc=iec61966-2-4",
        ":itrc=xvycc",     ":itrc=bt2020-10", ":itrc=bt2020-12"};
    static const char* const outTransfer[] = {
        ":trc=bt709",     ":trc=bt470m",    ":trc=bt470bg",  ":trc=gamma22",      ":trc=gamma28",
        ":trc=smpte170m", ":trc=smpte240m", ":trc=srgb",     ":trc=iec61966-2-1", ":trc=iec61966-2-4",
        ":trc=xvycc",     ":trc=bt2020-10", ":trc=bt2020-12"};
    static const char* const inPrimaries[] = {":iprimaries=bt709",     ":iprimaries=bt470m",    ":iprimaries=bt470bg",
                                              ":iprimaries=smpte170m", ":iprimaries=smpte240m", ":iprimaries=film",
                                              ":iprimaries=smpte431",  ":iprimaries=smpte432",  ":iprimaries=bt2020"};
    static const char* const outPrimaries[] = {":primaries=bt709",     ":primaries=bt470m",    ":primaries=bt470bg",
                                               ":primaries=smpte170m", ":primaries=smpte240m", ":primaries=film",
                                               ":primaries=smpte431",  ":primaries=smpte432",  ":primaries=bt2020"};
    // In ffmpeg tv and mpeg are two names for the limited range, and pc and jpeg two names for the
    // full one.
    static const char* const inRange[] = {":irange=tv", ":irange=mpeg", ":irange=pc", ":irange=jpeg"};
    static const char* const outRange[] = {":range=tv", ":range=mpeg", ":range=pc", ":range=jpeg"};
    // Row 0 writes no format option.
    static const char* const format[] = {"",
                                         ":format=yuv420p",
                                         ":format=yuv420p10",
                                         ":format=yuv420p12",
                                         ":format=yuv422p",
                                         ":format=yuv422p10",
                                         ":format=yuv422p12",
                                         ":format=yuv444p",
                                         ":format=yuv444p10",
                                         ":format=yuv444p12"};

    const QString in = row(inPreset, f.ColorSpaceInAll);
    const QString out = row(outPreset, f.ColorSpaceOutAll);
    QString text = QStringLiteral("colorspace=");
    // Four cases come out of the two presets. With both, the text is complete here, as in
    // iall=bt709:all=bt2020. With the input preset alone, the output options follow with their own
    // colons. With the output preset alone, it is written first and the input options come after
    // it. With neither, the text stays at the equals sign and the input space row continues it.
    if (!in.isEmpty() && !out.isEmpty())
        text += in + QLatin1Char(':') + out;
    else if (!in.isEmpty())
        text += in;
    else if (!out.isEmpty())
        text += out + QLatin1Char(':'); // the first input option has no colon of its own
    // All four input options are written whenever no input preset is chosen, also those at row 0,
    // which are real values here and not "unset".
    if (f.ColorSpaceInAll == 0)
        text += row(inSpace, f.ColorspaceInputColorSpace) + row(inTransfer, f.ColorSpaceInputtransfer)
            + row(inPrimaries, f.ColorSpaceInPrimaries) + row(inRange, f.ColorSpaceInRange);
    // The output side follows the same rule. These options have to come after the input ones,
    // since the input space row can only stand first.
    if (f.ColorSpaceOutAll == 0)
        text += row(outSpace, f.ColorspaceOutputColorSpace) + row(outTransfer, f.ColorSpaceoutputtransfer)
            + row(outPrimaries, f.ColorSpaceOutPrimaries) + row(outRange, f.ColorSpaceOutRange);
    text += row(format, f.ColorSpaceOutFormat);
    // The fast mode skips the gamma and primaries correction, trading exactness for speed.
    if (f.ColorSpaceFast)
        text += QLatin1String(":fast=1");
    if (f.ColorSpaceDither == 1)
        text += QLatin1String(":dither=fsb");
    // Any other value leaves the option out, and ffmpeg then adapts the white point with its
    // default, bradford.
    if (f.ColorSpaceWPadapt == 1)
        text += QLatin1String(":wpadapt=bradford");
    else if (f.ColorSpaceWPadapt == 2)
        text += QLatin1String(":wpadapt=vonkries");
    c.append(text);
}

} // namespace kestrova::videokinds
