// Blur, sharpen and detail filters, and the blurred-background graph.

#include "cmdline/command_line_pieces.h"
#include "cmdline/filter_values.h"
#include "cmdline/text_rules.h"
#include "cmdline/video_filter_kinds.h"

namespace kestrova::videokinds {

using namespace cmdtext;
using filtertext::divided;
using filtertext::hundredths;
using filtertext::row;

// Writes blur, sharpen, edge, deblock and deflicker settings as ffmpeg filter text. Each function
// but one appends a single filter to the context's chain, scaling the record's whole numbers with
// hundredths() or divided() where ffmpeg wants fractions. backgroundBlur() is the exception: it
// needs the input twice, so it sets a complete graph in c.complexResult and leaves the chain
// alone. Options left out fall back on ffmpeg's defaults.
void boxblur(VideoFilterContext& c, const FilterObject& f)
{
    QString text = QLatin1String("boxblur=luma_radius=") + intText(f.BoxBlurLumaRadius) + QLatin1String(":luma_power=")
        + intText(f.BoxBlurLumaPower);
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
    // An amount of 50 is neutral: 65 gives 1.5 and sharpens, 40 gives -1 and blurs.
    QString text = QLatin1String("unsharp=luma_msize_x=") + intText(f.Unsharpenlumamsizex)
        + QLatin1String(":luma_msize_y=") + intText(f.Unsharpenlumamsizey) + QLatin1String(":luma_amount=")
        + divided(f.UnsharpenLumaAmount - 50, 10);
    if (f.UnsharpenChromaAmount != 15)
        text += QLatin1String(":chroma_msize_x=") + intText(f.UnsharpenChromamsizex)
            + QLatin1String(":chroma_msize_y=") + intText(f.UnsharpenChromamsizey) + QLatin1String(":chroma_amount=")
            + divided(f.UnsharpenChromaAmount - 50, 10);
    c.append(text);
}

void smartBlur(VideoFilterContext& c, const FilterObject& f)
{
    // Radii are shifted up by 100 and thresholds down by 200 before the division: a stored radius
    // of 50 is written as 1.5, a stored threshold of 200 as 0. The strengths are not shifted.
    c.append(QLatin1String("smartblur=lr=") + hundredths(f.SmartblurLumaRadius + 100) + QLatin1String(":ls=")
             + hundredths(f.SmartblurLumaStrength) + QLatin1String(":lt=") + hundredths(f.SmartblurLumaThreshold - 200)
             + QLatin1String(":cr=") + hundredths(f.SmartblurChromaRadius + 100) + QLatin1String(":cs=")
             + hundredths(f.SmartblurChromaStrength) + QLatin1String(":ct=")
             + hundredths(f.SmartblurChromaThreshold - 200));
}

void backgroundBlur(VideoFilterContext& c, const FilterObject& f)
{
    // The strength is a divisor of the shorter side in the graph, so a larger number gives a
    // smaller radius and a weaker luma blur.
    const QString strength = intText(f.BlurBackgroundBlurStrength);
    // Orientation 0 sets a wide picture into a tall frame: 1296x729 is enlarged by 256/81 to
    // 4096x2304, blurred, overlaid with the original in the middle and cropped to 1296x2304, which
    // is 9:16. Any other value does the reverse: 1296x2304 gets a background 4096 wide, cropped to
    // 4096x2304. The commas inside min() are escaped because a bare one would end the filter.
    const QString graph = f.BlurBackgroundOrientation == 0
        ? QLatin1String("[0:v]scale=256/81*iw:256/81*ih,boxblur=luma_radius=min(h\\,w)/") + strength
            + QLatin1String(":luma_power=3:chroma_radius=min(cw\\,ch)/40:chroma_power=1[bg];[bg][0:v]overlay=(W-w)/2:"
                            "(H-h)/2,setsar=1,crop=w=iw*81/256")
        : QLatin1String("[0:v]scale=ih*16/9:-1,boxblur=luma_radius=min(h\\,w)/") + strength
            + QLatin1String(":luma_power=1:chroma_radius=min(cw\\,ch)/20:chroma_power=1[bg];[bg][0:v]overlay=(W-w)/2:"
                            "(H-h)/2,crop=h=iw*9/16");
    // This is an assignment, so a graph set earlier is replaced. argText() makes the whole graph
    // one argument, as it holds brackets, semicolons and backslashes.
    c.complexResult = QLatin1String(" -filter_complex ") + argText(graph);
    // The graph gives the picture a new shape, so the aspect text is taken out of the codec
    // options again; kept, it would impose a shape chosen for the picture before.
    VideoCodecPiece = removeFirst(VideoCodecPiece, VideoAspectPart);
}

void edgeDetect(VideoFilterContext& c, const FilterObject& f)
{
    // ffmpeg expects the low threshold not to exceed the high one.
    c.append(QLatin1String("edgedetect=low=") + hundredths(f.EdgeDetectLow) + QLatin1String(":high=")
             + hundredths(f.EdgeDetectHigh) + QLatin1String(":mode=") + intText(f.EdgeDetectMode));
}

void elbg(VideoFilterContext& c, const FilterObject& f)
{
    // The same seed gives the same codebook for the same pictures; -1 asks ffmpeg for a random
    // one.
    c.append(QLatin1String("elbg=codebook_length=") + intText(f.elbgLength) + QLatin1String(":nb_steps=")
             + intText(f.elbgSteps) + QLatin1String(":seed=") + intText(f.elbgSeed));
}

void gradfun(VideoFilterContext& c, const FilterObject& f)
{
    // These two values carry no option names, so their order counts: strength first, then radius.
    c.append(QLatin1String("gradfun=") + hundredths(f.GradfunStrength) + QLatin1Char(':')
             + hundredths(f.GradfunRadius));
}

void deblock(VideoFilterContext& c, const FilterObject& f)
{
    // 0 is the weak filter and any other number the strong one. The four thresholds are held in
    // thousandths: 98 is written as 0.098.
    c.append((f.deblockfiltertype == 0 ? QLatin1String("deblock=filter=weak") : QLatin1String("deblock=filter=strong"))
             + QLatin1String(":block=") + intText(f.deblockBlockSize) + QLatin1String(":alpha=")
             + divided(f.deblockAlphaThreshold, 1000) + QLatin1String(":beta=") + divided(f.deblockBetaThreshold, 1000)
             + QLatin1String(":gamma=") + divided(f.deblockGammaThreshold, 1000) + QLatin1String(":delta=")
             + divided(f.deblockDeltaThreshold, 1000));
}

void deflicker(VideoFilterContext& c, const FilterObject& f)
{
    // The rows are the arithmetic, geometric, harmonic, quadratic, cubic and power mean, then the
    // median; DeflickerMode is the row number.
    static const char* const modes[] = {":mode=am", ":mode=gm", ":mode=hm",    ":mode=qm",
                                        ":mode=cm", ":mode=pm", ":mode=median"};
    c.append(QLatin1String("deflicker=size=") + intText(f.DeflickerSize) + row(modes, f.DeflickerMode));
}

} // namespace kestrova::videokinds
