// The denoisers.

#include "cmdline/common/filter_values.h"
#include "cmdline/common/text_rules.h"
#include "cmdline/common/time_cutter.h"
#include "cmdline/video_filters/video_filter_kinds.h"
#include "records/batch_item.h"
#include "records/filter_record.h"

namespace kestrova::videokinds {

using namespace cmdtext;
using filtertext::hundredths;
using filtertext::row;

// Writes the ffmpeg text of the denoisers from a stored filter record and appends it to the shared
// context. Values are mostly passed on as whole numbers; a few are tested against a range first,
// and settings that cannot work in a plain filter list are refused with a message naming the
// field. Filters that also average over time are appended with kMixesPictures, while the purely
// spatial ones are not. The adaptive temporal denoiser is the only one that looks beyond its own
// record, as its frame count is limited by the length of the output.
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
    // The two spatial values work inside one picture and the two tmp values across successive
    // pictures, which is why the append carries kMixesPictures.
    c.append(QLatin1String("hqdn3d=luma_spatial=") + intText(f.hqdn3dLumaSpatial) + QLatin1String(":chroma_spatial=")
                 + intText(f.hqdn3dChromaSpatial) + QLatin1String(":luma_tmp=") + intText(f.hqdn3dLumatmp)
                 + QLatin1String(":chroma_tmp=") + intText(f.hqdn3dchromatmp),
             kMixesPictures);
}

void owdenoise(VideoFilterContext& c, const FilterObject& f)
{
    // The depth and the luma strength are written as stored; the chroma strength has to lie within
    // 1 to 1000.
    c.append(QLatin1String("owdenoise=depth=") + intText(f.OwDenoiseDepth) + QLatin1String(":luma_strength=")
             + intText(f.OwDenoiseLumaStrength) + QLatin1String(":chroma_strength=")
             + filtertext::checkedRange(f.OwDenoiseChromaStrength, 1, 1000, "Overcompl.Wavelet Denoiser",
                                        "OwDenoiseChromaStrength"));
}

void atadenoise(VideoFilterContext& c, const FilterObject& f)
{
    // Thresholds A 0 to 0.3 and B 0 to 5 in hundredths; 5 to 129 frames,
    // no more than twice the frames the output has (ffmpeg waits for more
    // frames than there are and never ends): a larger number is written as
    // that most, which the window's slider offers as its end.
    const char* kind = "Ad.Temp.Averaging Denoiser";
    // This is twice the number of frames in the output. At 0 or below, neither the refusal nor the
    // lowering that follows applies, and the stored value is written.
    const qint64 most = averagingFramesMostOfOutput(c.item);
    // ffmpeg averages at least 5 frames, so for an output of one or two frames (a limit of 2 or 4)
    // the value cannot be lowered to fit and is refused instead. Halving the limit gives the
    // message its frame count.
    if (most > 0 && most < 5 && f.atadenoiseS > most)
        filtertext::refuse(kind,
                           QStringLiteral("its atadenoiseS value %1 averages more frames than this output of "
                                          "%2 frames allows (twice its frames at most).")
                               .arg(f.atadenoiseS)
                               .arg(most / 2));
    // The range is tested on the stored value before any lowering, so 200 is refused even for an
    // output where it would have been lowered to a number within the range.
    const QString stored = filtertext::checkedRange(f.atadenoiseS, 5, 129, kind, "atadenoiseS");
    // An output of 10 frames has a limit of 20: a stored 33 is written as 20, and a stored 9 stays
    // 9.
    const QString frames = most >= 5 && f.atadenoiseS > most ? intText(most) : stored;
    // The test runs on the stored hundredths and the division comes after it, so 30 passes and is
    // written as 0.3. The helper for B works the same way with its own limit.
    const auto a = [kind](qint64 value, const char* field) {
        return hundredths(qint64(number(filtertext::checkedRange(value, 0, 30, kind, field))));
    };
    const auto b = [kind](qint64 value, const char* field) {
        return hundredths(qint64(number(filtertext::checkedRange(value, 0, 500, kind, field))));
    };
    // The thresholds go out as one A and B pair for each of planes 0, 1 and 2, so the field
    // numbers run one higher than the option numbers.
    c.append(QLatin1String("atadenoise=0a=") + a(f.atadenoiseA1, "atadenoiseA1") + QLatin1String(":0b=")
                 + b(f.atadenoiseB1, "atadenoiseB1") + QLatin1String(":1a=") + a(f.atadenoiseA2, "atadenoiseA2")
                 + QLatin1String(":1b=") + b(f.atadenoiseB2, "atadenoiseB2") + QLatin1String(":2a=")
                 + a(f.atadenoiseA3, "atadenoiseA3") + QLatin1String(":2b=") + b(f.atadenoiseB3, "atadenoiseB3")
                 + QLatin1String(":s=") + frames,
             kMixesPictures);
}

void nlmeans(VideoFilterContext& c, const FilterObject& f)
{
    // The patch size and the research size are tested, and the strength is written as stored. The
    // work per pixel grows with the square of the research size.
    c.append(QLatin1String("nlmeans=s=") + intText(f.NLMeansDenoising) + QLatin1String(":p=")
             + filtertext::checkedRange(f.NLMeansPatchsize, 0, 99, "Denoise NL Means", "NLMeansPatchsize")
             + QLatin1String(":r=")
             + filtertext::checkedRange(f.NLMeansResearchsize, 0, 99, "Denoise NL Means", "NLMeansResearchsize"));
}

void vaguedenoiser(VideoFilterContext& c, const FilterObject& f)
{
    static const char* const methods[] = {":method=hard", ":method=soft", ":method=garrote"};
    // ffmpeg reads planes as a bit mask: 1 is the first plane and 2 the second. The empty row 0
    // leaves the option out, and all planes are filtered.
    static const char* const planes[] = {"", ":planes=1", ":planes=2"};
    c.append(QLatin1String("vaguedenoiser=threshold=") + intText(f.VaguedenoiserThreshold)
             + row(methods, f.VaguedenoiserMethode) + QLatin1String(":nsteps=") + intText(f.VaguedenoiserNsteps)
             + QLatin1String(":percent=") + intText(f.VaguedenoiserPercent) + row(planes, f.VaguedenoiserPlanes));
}

void bm3d(VideoFilterContext& c, const FilterObject& f)
{
    // The text is collected in pieces, as some options are left out at certain values. A block of
    // 4, ffmpeg's default of 16 pixels a side, is not written; 6 would mean 64 pixels.
    QString text = QLatin1String("bm3d=sigma=") + intText(f.bm3dSigma);
    // The block's side is 2 to the power 4 to 6.
    if (f.bm3dBlock != 4)
        text += QLatin1String(":block=")
            + filtertext::checkedRange(f.bm3dBlock, 4, 6, "Block-Matching Denoiser", "bm3dBlock");
    text += QLatin1String(":bstep=") + intText(f.bm3dBstep) + QLatin1String(":group=") + intText(f.bm3dGroup)
        + QLatin1String(":range=") + intText(f.bm3dRange) + QLatin1String(":mstep=") + intText(f.bm3dMstep);
    if (f.bm3dThmse != 1)
        text += QLatin1String(":thmse=") + intText(f.bm3dThmse);
    if (f.bm3dHdthr != 1)
        text += QLatin1String(":hdthr=") + intText(f.bm3dHdthr);
    // The final estimate reads the basic one as a second stream, which the
    // line does not give it.
    if (f.bm3dEstim == 1)
        filtertext::refuse("Block-Matching Denoiser",
                           QStringLiteral("its bm3dEstim row \"Final\" needs a second stream (the basic estimate), "
                                          "which this filter list cannot give it."));
    // Block matching on a reference would also need a second input, so this is refused for the
    // same reason as the final estimate.
    if (f.bm3dRef)
        filtertext::refuse("Block-Matching Denoiser",
                           QStringLiteral("its bm3dRef check box (a second stream for the block matching) needs a "
                                          "second stream, which this filter list cannot give it."));
    c.append(text);
}

void removegrain(VideoFilterContext& c, const FilterObject& f)
{
    // The modes are numbered from 1 in the record and from 0 in ffmpeg, one for each plane. A mode
    // of 0 leaves its plane unchanged.
    c.append(QLatin1String("removegrain=m0=") + intText(f.removegrainMode1) + QLatin1String(":m1=")
             + intText(f.removegrainMode2) + QLatin1String(":m2=") + intText(f.removegrainMode3) + QLatin1String(":m3=")
             + intText(f.removegrainMode4));
}

} // namespace kestrova::videokinds
