// Watermark overlay, logo removal and video fades.

#include "cmdline/common/filter_values.h"
#include "cmdline/common/text_rules.h"
#include "cmdline/common/time_cutter.h"
#include "cmdline/video_filters/video_filter_kinds.h"
#include "records/batch_item.h"
#include "records/filter_record.h"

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
    case 2:
        placement = QStringLiteral("x=main_w/2-overlay_w/2:y=main_h/2-overlay_h/2");
        break;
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
    default:
        return; // no placement, no overlay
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
    if (!c.chainText().isEmpty())
        c.appendLinked(label + QLatin1Char(','));
    else
        c.graph.inputLabel = label;
    if (c.graphKind.isEmpty())
        c.graphKind = c.kind;
    c.appendLinked(QLatin1String("movie=") + filtertext::pathValue(f.WatermarkFile) + QLatin1String(" [wm]")
                   + sourceSteps + QLatin1Char(';') + label + QLatin1String("[wm]overlay=") + placement);
}

void delogo(VideoFilterContext& c, const FilterObject& f)
{
    const char* kind = "Delogo";
    const QString x = checkedNumber(f.DelogoLeft, kind, "DelogoLeft");
    const QString y = checkedNumber(f.DelogoTop, kind, "DelogoTop");
    const QString w = checkedNumber(f.DelogoWidth, kind, "DelogoWidth");
    const QString h = checkedNumber(f.DelogoHeight, kind, "DelogoHeight");
    // The area and the band of one pixel round it lie inside the picture
    // (an area of no width or height ffmpeg takes, and leaves the picture).
    if (number(x) < 1 || number(y) < 1 || number(w) < 0 || number(h) < 0)
        filtertext::refuse(kind,
                           QStringLiteral("its area (DelogoLeft, DelogoTop, DelogoWidth, DelogoHeight) must start "
                                          "at 1 or more and have a size of 0 or more."));
    if (c.sourceSize && c.sourceWidth() > 0 && c.sourceHeight() > 0
        && (number(x) + number(w) > double(c.sourceWidth() - 1)
            || number(y) + number(h) > double(c.sourceHeight() - 1)))
        filtertext::refuse(kind,
                           QStringLiteral("its area (DelogoLeft, DelogoTop, DelogoWidth, DelogoHeight) reaches "
                                          "past the %1x%2 picture.")
                               .arg(c.sourceWidth())
                               .arg(c.sourceHeight()));
    c.append(QLatin1String("delogo=x=") + x + QLatin1String(":y=") + y + QLatin1String(":w=") + w + QLatin1String(":h=")
             + h + (f.DelogoShow ? QStringLiteral(":show=1") : QString()));
}

void fade(VideoFilterContext& c, const FilterObject& f)
{
    const double fps = number(c.item.VideoFPS);
    // fade's alpha is a switch: only a full alpha fade turns it on.
    const QString alpha = f.FadeAlpha >= 100 ? QStringLiteral(":1") : QString();
    if (f.FadeIn > 0)
        c.append(QLatin1String("fade=in:0:") + intText(std::llround(fps * f.FadeIn)) + alpha);
    if (f.FadeOut > 0) {
        const double seconds = outputSecondsForFades(c.item);
        // fade darkens its frames from the start frame on and blacks out
        // the frame after them: that is the output's last frame (the
        // output has a frame at each 1/fps before its end). A fade longer
        // than the output starts at its first frame.
        const qint64 frames = qint64(std::ceil(std::clamp(fps * seconds, 0.0, 1.0e12) - 1.0e-6));
        const qint64 length = std::llround(fps * f.FadeOut);
        const qint64 start = std::max<qint64>(0, frames - 1 - length);
        c.append(QLatin1String("fade=out:") + intText(start) + QLatin1Char(':') + intText(length) + alpha);
    }
}

} // namespace kestrova::videokinds
