// Watermark overlay, logo removal and video fades.

#include "cmdline/filter_values.h"
#include "cmdline/text_rules.h"
#include "cmdline/time_cutter.h"
#include "cmdline/video_filter_kinds.h"

#include <algorithm>
#include <cmath>

namespace kestrova::videokinds {

using namespace cmdtext;
using filtertext::checkedNumber;

void overlay(VideoFilterContext& c, const FilterObject& f)
{
    if (!f.WatermarkFile)
        return;
    const char* kind = "Overlay";
    const QString label = QLatin1String("[i") + intText(c.position) + QLatin1Char(']');
    QString placement;
    switch (f.WatermarkPosition) {
    case 2: placement = QStringLiteral("x=main_w/2-overlay_w/2:y=main_h/2-overlay_h/2"); break;
    case 0:
    case 1:
    case 3:
    case 4: {
        const QString xo = checkedNumber(f.watermarkXOffset, kind, "watermarkXOffset");
        const QString yo = checkedNumber(f.watermarkYOffset, kind, "watermarkYOffset");
        const bool left = f.WatermarkPosition == 0 || f.WatermarkPosition == 3;
        const bool top = f.WatermarkPosition <= 1;
        placement = (left ? QLatin1String("x=") : QLatin1String("x=main_w-overlay_w-")) + xo
            + (top ? QLatin1String(":y=") : QLatin1String(":y=main_h-overlay_h-")) + yo;
        break;
    }
    default: return; // no placement, no overlay
    }
    QString sourceSteps;
    if (f.WatermarkRescale)
        sourceSteps += QLatin1String(";[wm]scale=") + checkedNumber(f.WatermarkScaleX, kind, "WatermarkScaleX")
            + QLatin1Char(':') + checkedNumber(f.WatermarkScaleY, kind, "WatermarkScaleY") + QLatin1String("[wm]");
    if (f.watermarkTransparency >= 1)
        sourceSteps += QLatin1String(";[wm]lut=a=val*") + filtertext::hundredths(100 - f.watermarkTransparency)
            + QLatin1String("[wm]");
    // The chain so far ends in the label, which the overlay names as its
    // main picture; on an empty chain the label names the graph's input.
    if (!c.chain.isEmpty())
        c.appendRaw(label + QLatin1Char(','));
    c.appendRaw(QLatin1String("movie=") + filtertext::pathValue(f.WatermarkFile) + QLatin1String(" [wm]") + sourceSteps
                + QLatin1Char(';') + label + QLatin1String("[wm]overlay=") + placement);
}

void delogo(VideoFilterContext& c, const FilterObject& f)
{
    const char* kind = "Delogo";
    c.append(QLatin1String("delogo=x=") + checkedNumber(f.DelogoLeft, kind, "DelogoLeft") + QLatin1String(":y=")
             + checkedNumber(f.DelogoTop, kind, "DelogoTop") + QLatin1String(":w=")
             + checkedNumber(f.DelogoWidth, kind, "DelogoWidth") + QLatin1String(":h=")
             + checkedNumber(f.DelogoHeight, kind, "DelogoHeight")
             + (f.DelogoShow ? QStringLiteral(":show=1") : QString()));
}

void fade(VideoFilterContext& c, const FilterObject& f)
{
    const double fps = number(c.item.VideoFPS);
    // fade's alpha is a switch: only a full alpha fade turns it on.
    const QString alpha = f.FadeAlpha >= 100 ? QStringLiteral(":1") : QString();
    if (f.FadeIn > 0)
        c.append(QLatin1String("fade=in:0:") + intText(std::llround(fps * f.FadeIn)) + alpha);
    if (f.FadeOut > 0) {
        const double seconds = double(OutputSecondsForFades(c.item));
        // A fade longer than the output starts at its first frame.
        const qint64 start = std::max<qint64>(0, std::llround(fps * seconds - fps * f.FadeOut));
        c.append(QLatin1String("fade=out:") + intText(start) + QLatin1Char(':') + intText(std::llround(fps * f.FadeOut))
                 + alpha);
    }
}

} // namespace kestrova::videokinds
