// Zscale conversion and tone mapping.

#include "cmdline/common/filter_values.h"
#include "cmdline/common/text_rules.h"
#include "cmdline/video_filters/video_filter_kinds.h"
#include "records/filter_record.h"

namespace kestrova::videokinds {

using namespace cmdtext;
using filtertext::row;

// Writes the zscale conversion of size and colour properties, and tone mapping for high dynamic
// range pictures. zscale() looks each choice up in a table by its number, joins the texts behind
// an optional size and then tells the context which picture size follows. tonemap() puts a
// conversion to linear light and the tonemap filter into one append, so that nothing can come
// between them, and leaves the recorded size alone. The functions work together only through the
// chain they both append to.
void zscale(VideoFilterContext& c, const FilterObject& f)
{
    // Row for row the lists of the filter window.
    static const char* const dither[] = {"dither=none", "dither=ordered", "dither=random", "dither=error_diffusion"};
    static const char* const filter[] = {"filter=point",    "filter=bilinear", "filter=bicubic",
                                         "filter=spline16", "filter=spline36", "filter=lanczos"};
    // In this table and those after it row 0 is "input", which keeps the property the pictures
    // arrive with. A row's place is the number held in the record, so a row put in the middle
    // would change the meaning of the numbers after it.
    static const char* const range[] = {"range=input", "range=limited", "range=full"};
    static const char* const primaries[] = {"primaries=input", "primaries=709", "primaries=170m", "primaries=240m",
                                            "primaries=2020"};
    static const char* const transfer[] = {"transfer=input",     "transfer=709",          "transfer=601",
                                           "transfer=linear",    "transfer=2020_10",      "transfer=2020_12",
                                           "transfer=smpte2084", "transfer=iec61966-2-1", "transfer=arib-std-b67"};
    static const char* const matrix[] = {"matrix=input", "matrix=709",      "matrix=470bg",
                                         "matrix=170m",  "matrix=2020_ncl", "matrix=2020_cl"};
    static const char* const rangeIn[] = {"rangein=input", "rangein=limited", "rangein=full"};
    static const char* const primariesIn[] = {"primariesin=input", "primariesin=709", "primariesin=170m",
                                              "primariesin=240m", "primariesin=2020"};
    // Shorter than the output list, which goes on with three more curves. The numbers 0 to 5 mean
    // the same curve in both.
    static const char* const transferIn[] = {"transferin=input",  "transferin=709",     "transferin=601",
                                             "transferin=linear", "transferin=2020_10", "transferin=2020_12"};
    static const char* const matrixIn[] = {"matrixin=input", "matrixin=709",      "matrixin=470bg",
                                           "matrixin=170m",  "matrixin=2020_ncl", "matrixin=2020_cl"};
    static const char* const chromal[] = {"chromal=input", "chromal=left",       "chromal=center", "chromal=topleft",
                                          "chromal=top",   "chromal=bottomleft", "chromal=bottom"};
    static const char* const chromalin[] = {"chromalin=input",   "chromalin=left", "chromalin=center",
                                            "chromalin=topleft", "chromalin=top",  "chromalin=bottomleft",
                                            "chromalin=bottom"};

    QString options;
    // The size is written only when both sides are at least 1: a width of 1280 with a height of 0
    // gives no size option. The same test decides below which size is recorded, so the two must
    // stay alike.
    if (f.ZscaleWidth >= 1 && f.ZscaleHeight >= 1)
        options = QLatin1String("size=") + intText(f.ZscaleWidth) + QLatin1Char('x') + intText(f.ZscaleHeight);
    const QString parts[] = {
        row(dither, f.ZscaleDither),       row(filter, f.ZscaleFilter),           row(range, f.ZscaleRange),
        row(primaries, f.ZscalePrimaries), row(transfer, f.ZscaleTransfer),       row(matrix, f.ZscaleMatrix),
        row(rangeIn, f.ZscaleRangeIn),     row(primariesIn, f.ZscalePrimariesIn), row(transferIn, f.ZscaleTransferIn),
        row(matrixIn, f.ZscaleMatrixIn),   row(chromal, f.ZscaleChromal),         row(chromalin, f.ZscaleChromalin)};
    // Each option is followed by ":" when something stands before it; the
    // last one by nothing.
    for (const QString& part : parts) {
        // With a size the text begins "size=1280x720:dither=none:"; without one it begins
        // "dither=none:", with no colon in front.
        if (!options.isEmpty())
            options += QLatin1Char(':');
        options += part;
    }
    c.append(QLatin1String("zscale=") + options);
    // Without a size of its own it keeps the pictures' size.
    if (f.ZscaleWidth >= 1 && f.ZscaleHeight >= 1)
        c.setPicture(PictureSize{double(f.ZscaleWidth), double(f.ZscaleHeight)});
    else
        c.setPicture(c.picture);
    c.sizeTakeOver();
    c.aspectTakeOver();
}

void tonemap(VideoFilterContext& c, const FilterObject& f)
{
    // Row 0 is empty and means no tone mapping: the function then returns without appending even
    // the conversion to linear light. The other rows hold the filter's name and its curve, so
    // further options can follow directly with ":".
    static const char* const curves[] = {"",
                                         "tonemap=tonemap=clip",
                                         "tonemap=tonemap=linear",
                                         "tonemap=tonemap=gamma",
                                         "tonemap=tonemap=reinhard",
                                         "tonemap=tonemap=hable",
                                         "tonemap=tonemap=mobius"};
    const QString curve = row(curves, f.TonemapType);
    if (curve.isEmpty())
        return;
    // The tonemap filter works on linear light, so this conversion has to stand before it. Nothing
    // here converts back; a transfer chosen in a later zscale filter does that.
    QString text = QLatin1String("zscale=transfer=linear,") + curve;
    // At 100 no param is written and ffmpeg's default for the chosen curve applies. Other values
    // must lie within 1 to 1000; checkedRange() hands back text, which is turned into a whole
    // number again for hundredths(). 250 is written as 2.5.
    if (f.TonemapTune != 100)
        text += QLatin1String(":param=")
            + filtertext::hundredths(
                    qint64(number(filtertext::checkedRange(f.TonemapTune, 1, 1000, "Tonemap", "TonemapTune"))));
    // 200 stands for 2, which is ffmpeg's own default, so it need not be written.
    if (f.TonemapDesaturation != 200)
        text += QLatin1String(":desat=") + filtertext::hundredths(f.TonemapDesaturation);
    // Below 1 the option is left out, and the filter goes by the peak that the stream itself
    // states.
    if (f.TonemapPeak >= 1)
        text += QLatin1String(":peak=") + filtertext::hundredths(f.TonemapPeak);
    c.append(text);
}

} // namespace kestrova::videokinds
