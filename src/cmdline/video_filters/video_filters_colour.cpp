// Colour adjustments: normalize, vibrance, colour balance, curves,
// histogram equalisation, eq and vignette.

#include "cmdline/common/filter_values.h"
#include "cmdline/common/text_rules.h"
#include "cmdline/video_filters/video_filter_kinds.h"
#include "records/filter_record.h"

namespace kestrova::videokinds {

using namespace cmdtext;
using filtertext::hundredths;
using filtertext::row;

// Writes the ffmpeg text of the colour adjustments from a stored filter record and appends it to
// the shared context. Stored values are whole numbers, mostly hundredths, and some carry an offset
// so that a negative setting can be kept as a positive number. Choices are stored as row numbers
// and looked up in tables of ready option text, which ties the order of those tables to saved
// records. Several adjustments leave out what is not set, and may append nothing at all or more
// than one filter.
void normalize(VideoFilterContext& c, const FilterObject& f)
{
    c.append(QLatin1String("normalize=blackpt=black:whitept=white:smoothing=") + intText(f.NormalizeSmoothing)
             + QLatin1String(":independence=") + hundredths(f.NormalizeRatio) + QLatin1String(":strength=")
             + hundredths(f.NormalizeStrength));
}

void vibrance(VideoFilterContext& c, const FilterObject& f)
{
    // An intensity of 200 and a balance of 1000 are the zero points. Stored 350 gives an intensity
    // of 1.5, stored 100 gives -1, and a balance of 1100 gives 1.
    QString text = QLatin1String("vibrance=intensity=") + hundredths(f.vibranceIntencity - 200)
        + QLatin1String(":rbal=") + hundredths(f.vibrancerbal - 1000) + QLatin1String(":gbal=")
        + hundredths(f.vibrancegbal - 1000) + QLatin1String(":bbal=") + hundredths(f.vibrancebbal - 1000);
    if (f.VibranceAlternate)
        text += QLatin1String(":alternate=1");
    c.append(text);
}

void colorBalance(VideoFilterContext& c, const FilterObject& f)
{
    // Each component that is set is a colorbalance filter of its own.
    const std::pair<const char*, qint64> components[] = {
        {"colorbalance=rs=", f.ColorBalanceRS}, {"colorbalance=gs=", f.ColorBalanceGS},
        {"colorbalance=bs=", f.ColorBalanceBS}, {"colorbalance=rm=", f.ColorBalanceRM},
        {"colorbalance=gm=", f.ColorBalanceGM}, {"colorbalance=bm=", f.ColorBalanceBM},
        {"colorbalance=rh=", f.ColorBalanceRH}, {"colorbalance=gh=", f.ColorBalanceGH},
        {"colorbalance=bh=", f.ColorBalanceBH}};
    // Components at 0 change nothing and are skipped, so a record with none set appends no filter.
    // The others form a chain in table order, shadows, midtones, then highlights, with each filter
    // working on the result of the one before; -30 is written as -0.3.
    for (const auto& [text, value] : components)
        if (value != 0)
            c.append(QLatin1String(text) + hundredths(value));
}

void colorCurves(VideoFilterContext& c, const FilterObject& f)
{
    // Row 0 is empty and stands for no preset.
    static const char* const presets[] = {"",
                                          "curves=color_negative",
                                          "curves=cross_process",
                                          "curves=darker",
                                          "curves=increase_contrast",
                                          "curves=lighter",
                                          "curves=linear_contrast",
                                          "curves=medium_contrast",
                                          "curves=negative",
                                          "curves=strong_contrast",
                                          "curves=vintage"};
    const QString preset = row(presets, f.CurvesPreset);
    if (!preset.isEmpty())
        c.append(preset);
    // The file does not depend on the preset. With both set, two curves filters are appended and
    // the file's curves work on the picture the preset has already changed.
    if (f.CurvesASVFile)
        c.append(QLatin1String("curves=psfile=") + filtertext::pathValue(f.CurvesASVFile));
}

void histogramEq(VideoFilterContext& c, const FilterObject& f)
{
    // Each row brings its own leading colon, so it can be joined straight to the option before it.
    static const char* const antibanding[] = {":antibanding=none", ":antibanding=weak", ":antibanding=strong"};
    c.append(QLatin1String("histeq=strength=") + hundredths(f.HisteqStrength) + QLatin1String(":intensity=")
             + hundredths(f.HisteqIntensity) + row(antibanding, f.HisteqAntibanding));
}

void colorEq(VideoFilterContext& c, const FilterObject& f)
{
    QString options;
    // Puts a colon before every option except the first, whichever that turns out to be. Contrast
    // 150 and gamma 120 alone give the values 1.5 and 1.2 with a single colon between the two
    // options.
    auto add = [&options](const char* key, qint64 value) {
        if (!options.isEmpty())
            options += QLatin1Char(':');
        options += QLatin1String(key) + hundredths(value);
    };
    // A stored 0 means not set for contrast, brightness and saturation, and 10 means the same for
    // gamma. Such options are not written, and ffmpeg's own defaults hold for them.
    if (f.EQContrast != 0)
        add("contrast=", f.EQContrast);
    if (f.EQBrightness != 0)
        add("brightness=", f.EQBrightness);
    if (f.EQSaturation != 0)
        add("saturation=", f.EQSaturation);
    if (f.EQGamma != 10)
        add("gamma=", f.EQGamma);
    // With every option left out there is no filter to write.
    if (!options.isEmpty())
        c.append(QLatin1String("eq=") + options);
}

void vignette(VideoFilterContext& c, const FilterObject& f)
{
    // The mode, eval and aspect tables are indexed by the stored rows. The angle is in hundredths
    // of a radian, so 63 gives 0.63, about a fifth of pi.
    static const char* const mode[] = {":mode=forward", ":mode=backward"};
    static const char* const eval[] = {":eval=init", ":eval=frame"};
    static const char* const aspect[] = {":aspect=1/1", ":aspect=3/2", ":aspect=16/9", ":aspect=4/3"};
    // The stored flag switches the dithering off.
    c.append(QLatin1String("vignette=angle=") + hundredths(f.VignetteAngle) + row(mode, f.VignetteMode)
             + row(eval, f.VignetteEval) + (f.VignetteDither ? QLatin1String(":dither=0") : QLatin1String(":dither=1"))
             + row(aspect, f.VignetteAspect));
}

} // namespace kestrova::videokinds
