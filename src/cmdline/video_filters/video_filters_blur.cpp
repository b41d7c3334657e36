// Blur, sharpen and detail filters, and the blurred-background graph.

#include "cmdline/common/command_line_build.h"
#include "cmdline/common/filter_values.h"
#include "cmdline/common/text_rules.h"
#include "cmdline/video_filters/video_filter_kinds.h"
#include "records/filter_record.h"

namespace kestrova::videokinds {

using namespace cmdtext;
using filtertext::divided;
using filtertext::hundredths;
using filtertext::row;

// Turns a stored filter record into the ffmpeg text of one blur, sharpen or detail filter and
// appends it to the shared context. The simple filters read their fields, scale stored whole
// numbers to the fractions ffmpeg takes, and hand over a single string. Filters with narrow limits
// pass their values through a range test first, so that a bad value is reported under its field's
// name. The blurred background is the exception: it needs a graph with labelled streams, and it
// also changes what the context holds about picture size and aspect.
void boxblur(VideoFilterContext& c, const FilterObject& f)
{
    QString text = QLatin1String("boxblur=luma_radius=") + intText(f.BoxBlurLumaRadius) + QLatin1String(":luma_power=")
        + intText(f.BoxBlurLumaPower);
    // A chroma radius of 0 leaves the whole chroma pair out, power included. ffmpeg then takes the
    // luma values for the chroma planes, so 0 here means "as luma" and not "no blur". The alpha
    // pair below follows the same rule.
    if (f.BoxBlurChromaRadius >= 1)
        text += QLatin1String(":chroma_radius=") + intText(f.BoxBlurChromaRadius) + QLatin1String(":chroma_power=")
            + intText(f.BoxBlurChromaPower);
    if (f.BoxBlurAlphaRadius >= 1)
        text += QLatin1String(":alpha_radius=") + intText(f.BoxBlurAlphaRadius) + QLatin1String(":alpha_power=")
            + intText(f.BoxBlurAlphaPower);
    c.append(text);
}

void unsharp(VideoFilterContext& c, const FilterObject& f)
{
    // Matrix sizes are odd, 3 to 23; the amounts (-2 to 5) are stored as
    // tenths above 50.
    const char* kind = "(Un)Sharpen";
    using filtertext::checkedRange;
    // The luma amount is tested as stored and then shifted: 65 becomes 15 and is written as 1.5,
    // 50 is no change, and 30 is written as -2, which softens.
    QString text = QLatin1String("unsharp=luma_msize_x=")
        + checkedRange(f.Unsharpenlumamsizex, 3, 23, kind, "Unsharpenlumamsizex", true)
        + QLatin1String(":luma_msize_y=")
        + checkedRange(f.Unsharpenlumamsizey, 3, 23, kind, "Unsharpenlumamsizey", true) + QLatin1String(":luma_amount=")
        + divided(qint64(number(checkedRange(f.UnsharpenLumaAmount, 30, 100, kind, "UnsharpenLumaAmount")) - 50), 10);
    // ffmpeg takes a matrix whose two sides add up to 26 at most.
    const auto sides = [kind](qint64 x, qint64 y, const char* xField, const char* yField) {
        // 23 by 3 just passes with 26, while 15 by 13 makes 28 and is refused, although both of
        // its sides are within 3 to 23.
        if (x + y > 26)
            filtertext::refuse(kind,
                               QStringLiteral("its %1 and %2 (%3 and %4) make a matrix larger than ffmpeg "
                                              "takes: the two sizes may add up to 26 at most.")
                                   .arg(QLatin1String(xField), QLatin1String(yField))
                                   .arg(x)
                                   .arg(y));
    };
    sides(f.Unsharpenlumamsizex, f.Unsharpenlumamsizey, "Unsharpenlumamsizex", "Unsharpenlumamsizey");
    // A stored chroma amount of 15 stands outside the accepted 30 to 100 and so marks the chroma
    // group as not set. Nothing is tested or written for it then, and ffmpeg's default chroma
    // amount of 0 leaves the colour planes alone.
    if (f.UnsharpenChromaAmount != 15) {
        sides(f.UnsharpenChromamsizex, f.UnsharpenChromamsizey, "UnsharpenChromamsizex", "UnsharpenChromamsizey");
        text +=
            QLatin1String(":chroma_msize_x=")
            + checkedRange(f.UnsharpenChromamsizex, 3, 23, kind, "UnsharpenChromamsizex", true)
            + QLatin1String(":chroma_msize_y=")
            + checkedRange(f.UnsharpenChromamsizey, 3, 23, kind, "UnsharpenChromamsizey", true)
            + QLatin1String(":chroma_amount=")
            + divided(
                qint64(number(checkedRange(f.UnsharpenChromaAmount, 30, 100, kind, "UnsharpenChromaAmount")) - 50), 10);
    }
    c.append(text);
}

void smartBlur(VideoFilterContext& c, const FilterObject& f)
{
    // The stored numbers have different zero points. A radius is stored 100 too low, so 0 gives 1
    // and 150 gives 2.5. A threshold is stored 200 too high, so 200 gives 0 and 150 gives -0.5;
    // the sign matters, as ffmpeg filters flat areas for positive thresholds and edges for
    // negative ones. The strengths have no offset.
    c.append(QLatin1String("smartblur=lr=") + hundredths(f.SmartblurLumaRadius + 100) + QLatin1String(":ls=")
             + hundredths(f.SmartblurLumaStrength) + QLatin1String(":lt=") + hundredths(f.SmartblurLumaThreshold - 200)
             + QLatin1String(":cr=") + hundredths(f.SmartblurChromaRadius + 100) + QLatin1String(":cs=")
             + hundredths(f.SmartblurChromaStrength) + QLatin1String(":ct=")
             + hundredths(f.SmartblurChromaThreshold - 200));
}

void backgroundBlur(VideoFilterContext& c, const FilterObject& f)
{
    // The blur's radius is the picture's shorter side over the strength:
    // from 2 on it stays within the half of it that boxblur takes.
    const QString strength =
        filtertext::checkedRange(f.BlurBackgroundBlurStrength, 2, 100, "Background Blur", "BlurBackgroundBlurStrength");
    // Labels come with their own square brackets, which is why they can stand in for [0:v] below
    // and be joined without separators.
    const QString bg = c.label("bg");
    // The picture the filters before leave, split in two: the blurred
    // background and the sharp picture on it. Without filters before, both
    // read the source's picture.
    QString front = QStringLiteral("[0:v]");
    QString back = QStringLiteral("[0:v]");
    // With filters before this one, their result has to be split, because a labelled stream in an
    // ffmpeg graph can be read only once. The input [0:v] may be read twice, so no split is needed
    // without them.
    if (c.graphHead(c.label("bgin"))) {
        front = c.label("bgfront");
        back = c.label("bgback");
        c.appendLinked(c.label("bgin") + QLatin1String("split") + back + front + QLatin1Char(';'));
    }
    // Orientation 0 makes an upright picture from a wide one: 1920x1080 gives a background of
    // about 6068x3413, and the crop back to a width of 1920 leaves 9:16. The other case makes a
    // wide picture: 1080x1920 gives a background about 3413 wide, cropped to a height of about
    // 1920. The sharp picture keeps its size in both. overlay takes the background first and the
    // picture to lay on it second. The commas inside min() are escaped, as a bare comma would end
    // the filter.
    const QString graph = f.BlurBackgroundOrientation == 0
        ? back + QLatin1String("scale=256/81*iw:256/81*ih,boxblur=luma_radius=min(h\\,w)/") + strength
            + QLatin1String(":luma_power=3:chroma_radius=min(cw\\,ch)/40:chroma_power=1") + bg + QLatin1Char(';') + bg
            + front + QLatin1String("overlay=(W-w)/2:(H-h)/2,setsar=1,crop=w=iw*81/256")
        : back + QLatin1String("scale=ih*16/9:-1,boxblur=luma_radius=min(h\\,w)/") + strength
            + QLatin1String(":luma_power=1:chroma_radius=min(cw\\,ch)/20:chroma_power=1") + bg + QLatin1Char(';') + bg
            + front + QLatin1String("overlay=(W-w)/2:(H-h)/2,crop=h=iw*9/16");
    c.appendLinked(graph);
    // A kind that is already noted stays, so the field names the earliest filter that set it.
    if (c.graphKind.isEmpty())
        c.graphKind = c.kind;
    // The picture changes its shape: the source's size and aspect go.
    c.sizeTakeOver();
    c.build.VideoCodecPiece = removeFirst(c.build.VideoCodecPiece, c.build.VideoAspectPart);
}

void edgeDetect(VideoFilterContext& c, const FilterObject& f)
{
    // The two thresholds are stored in hundredths: 20 is written as 0.2.
    c.append(QLatin1String("edgedetect=low=") + hundredths(f.EdgeDetectLow) + QLatin1String(":high=")
             + hundredths(f.EdgeDetectHigh) + QLatin1String(":mode=") + intText(f.EdgeDetectMode));
}

void elbg(VideoFilterContext& c, const FilterObject& f)
{
    c.append(QLatin1String("elbg=codebook_length=") + intText(f.elbgLength) + QLatin1String(":nb_steps=")
             + intText(f.elbgSteps) + QLatin1String(":seed=") + intText(f.elbgSeed));
}

void gradfun(VideoFilterContext& c, const FilterObject& f)
{
    // Strength 0.51 to 64, radius 4 to 32, stored in hundredths.
    c.append(
        QLatin1String("gradfun=")
        + hundredths(
            qint64(number(filtertext::checkedRange(f.GradfunStrength, 51, 6400, "Gradfun", "GradfunStrength"))))
        + QLatin1Char(':')
        + hundredths(qint64(number(filtertext::checkedRange(f.GradfunRadius, 400, 3200, "Gradfun", "GradfunRadius")))));
}

void deblock(VideoFilterContext& c, const FilterObject& f)
{
    // The four thresholds are stored in thousandths, so 98 becomes 0.098. Any type other than 0
    // selects the strong filter.
    c.append((f.deblockfiltertype == 0 ? QLatin1String("deblock=filter=weak") : QLatin1String("deblock=filter=strong"))
             + QLatin1String(":block=") + intText(f.deblockBlockSize) + QLatin1String(":alpha=")
             + divided(f.deblockAlphaThreshold, 1000) + QLatin1String(":beta=") + divided(f.deblockBetaThreshold, 1000)
             + QLatin1String(":gamma=") + divided(f.deblockGammaThreshold, 1000) + QLatin1String(":delta=")
             + divided(f.deblockDeltaThreshold, 1000));
}

void deflicker(VideoFilterContext& c, const FilterObject& f)
{
    // The stored mode is the index into this table, so the order of the rows must not change.
    static const char* const modes[] = {":mode=am", ":mode=gm", ":mode=hm",    ":mode=qm",
                                        ":mode=cm", ":mode=pm", ":mode=median"};
    // The filter evens out brightness over a run of neighbouring frames, and the append carries
    // kMixesPictures for that.
    c.append(QLatin1String("deflicker=size=") + intText(f.DeflickerSize) + row(modes, f.DeflickerMode), kMixesPictures);
}

} // namespace kestrova::videokinds
