// The denoisers.

#include "cmdline/filter_values.h"
#include "cmdline/text_rules.h"
#include "cmdline/video_filter_kinds.h"

namespace kestrova::videokinds {

using namespace cmdtext;
using filtertext::hundredths;
using filtertext::row;

// Writes the settings of ffmpeg's denoise filters, one function and one append for each filter.
// Numbers go out as they stand in the record, except in atadenoise(), which scales its thresholds,
// and choices from a list go through row(). The functions share no state and check no ranges, so a
// value ffmpeg does not take shows up only when ffmpeg reads the command line. Where a setting
// writes no option, ffmpeg's default applies.
void dctdnoiz(VideoFilterContext& c, const FilterObject& f)
{
    // The overlap rows 0-15 are for 16x16 blocks (n=4); ffmpeg's own
    // default block is 8x8, which allows an overlap of 7 at most.
    c.append(QLatin1String("dctdnoiz=") + intText(f.dctdnoizSigma)
             + (f.dctdnoizOverlap != 15 ? QLatin1String(":overlap=") + intText(f.dctdnoizOverlap) : QString())
             + QLatin1String(":n=4"));
}

void hqdn3d(VideoFilterContext& c, const FilterObject& f)
{
    // All four values are written each time. ffmpeg would otherwise derive the missing ones from
    // luma_spatial, and a change to that one would move the others as well.
    c.append(QLatin1String("hqdn3d=luma_spatial=") + intText(f.hqdn3dLumaSpatial) + QLatin1String(":chroma_spatial=")
             + intText(f.hqdn3dChromaSpatial) + QLatin1String(":luma_tmp=") + intText(f.hqdn3dLumatmp)
             + QLatin1String(":chroma_tmp=") + intText(f.hqdn3dchromatmp));
}

void owdenoise(VideoFilterContext& c, const FilterObject& f)
{
    // A greater depth also reaches the coarser noise, at the price of a slower encode.
    c.append(QLatin1String("owdenoise=depth=") + intText(f.OwDenoiseDepth) + QLatin1String(":luma_strength=")
             + intText(f.OwDenoiseLumaStrength) + QLatin1String(":chroma_strength=")
             + intText(f.OwDenoiseChromaStrength));
}

void atadenoise(VideoFilterContext& c, const FilterObject& f)
{
    // The fields count the planes from 1, the options from 0, so A1 and B1 go to "0a" and "0b".
    // The "a" threshold reacts to abrupt changes, the "b" threshold to slow ones. ffmpeg expects
    // an odd number of frames for "s".
    c.append(QLatin1String("atadenoise=0a=") + hundredths(f.atadenoiseA1) + QLatin1String(":0b=")
             + hundredths(f.atadenoiseB1) + QLatin1String(":1a=") + hundredths(f.atadenoiseA2) + QLatin1String(":1b=")
             + hundredths(f.atadenoiseB2) + QLatin1String(":2a=") + hundredths(f.atadenoiseA3) + QLatin1String(":2b=")
             + hundredths(f.atadenoiseB3) + QLatin1String(":s=") + intText(f.atadenoiseS));
}

void nlmeans(VideoFilterContext& c, const FilterObject& f)
{
    // ffmpeg expects odd numbers for both window sizes. The work grows with the square of the
    // research size.
    c.append(QLatin1String("nlmeans=s=") + intText(f.NLMeansDenoising) + QLatin1String(":p=")
             + intText(f.NLMeansPatchsize) + QLatin1String(":r=") + intText(f.NLMeansResearchsize));
}

void vaguedenoiser(VideoFilterContext& c, const FilterObject& f)
{
    static const char* const methods[] = {":method=hard", ":method=soft", ":method=garrote"};
    // Row 0 writes no option, so ffmpeg filters all planes. The other values are a bit mask: 1 is
    // the first plane, 2 the second alone.
    static const char* const planes[] = {"", ":planes=1", ":planes=2"};
    c.append(QLatin1String("vaguedenoiser=threshold=") + intText(f.VaguedenoiserThreshold)
             + row(methods, f.VaguedenoiserMethode) + QLatin1String(":nsteps=") + intText(f.VaguedenoiserNsteps)
             + QLatin1String(":percent=") + intText(f.VaguedenoiserPercent) + row(planes, f.VaguedenoiserPlanes));
}

void bm3d(VideoFilterContext& c, const FilterObject& f)
{
    QString text = QLatin1String("bm3d=sigma=") + intText(f.bm3dSigma);
    // A stored 4 writes nothing and leaves the block size to ffmpeg; a stored 1 does the same for
    // thmse and hdthr below.
    if (f.bm3dBlock != 4)
        text += QLatin1String(":block=") + intText(f.bm3dBlock);
    text += QLatin1String(":bstep=") + intText(f.bm3dBstep) + QLatin1String(":group=") + intText(f.bm3dGroup)
        + QLatin1String(":range=") + intText(f.bm3dRange) + QLatin1String(":mstep=") + intText(f.bm3dMstep);
    if (f.bm3dThmse != 1)
        text += QLatin1String(":thmse=") + intText(f.bm3dThmse);
    if (f.bm3dHdthr != 1)
        text += QLatin1String(":hdthr=") + intText(f.bm3dHdthr);
    // Only 1, the final estimate, is written; without the option the filter makes the basic one.
    if (f.bm3dEstim == 1)
        text += QLatin1String(":estim=1");
    if (f.bm3dRef)
        text += QLatin1String(":ref=1");
    c.append(text);
}

void removegrain(VideoFilterContext& c, const FilterObject& f)
{
    // The fields count from 1 and the planes from 0: removegrainMode1 is m0, the first plane. Mode
    // 0 leaves its plane unchanged.
    c.append(QLatin1String("removegrain=m0=") + intText(f.removegrainMode1) + QLatin1String(":m1=")
             + intText(f.removegrainMode2) + QLatin1String(":m2=") + intText(f.removegrainMode3)
             + QLatin1String(":m3=") + intText(f.removegrainMode4));
}

} // namespace kestrova::videokinds
