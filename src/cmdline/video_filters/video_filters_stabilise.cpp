// Two-pass stabilisation and one-pass deshaking.

#include "batch/time_helpers.h"
#include "cmdline/common/filter_values.h"
#include "cmdline/common/text_rules.h"
#include "cmdline/video_filters/video_filter_kinds.h"
#include "engine/markers.h"
#include "records/filter_record.h"

#include <algorithm>

namespace kestrova::videokinds {

using namespace cmdtext;

// Builds the transform step of the two-pass stabiliser. An option is written only where the record
// departs from the filter's own default, so a record with every field at its default gives just
// vidstabtransform=input= and the marker.
void vidStab(VideoFilterContext& c, const FilterObject& f)
{
    QString options;
    // Each option brings its own trailing colon. That works because input= is always written last,
    // so the list needs no trimming even when it is empty.
    auto add = [&options](const QString& option) { options += option + QLatin1Char(':'); };
    if (f.VidStabSmoothing != 10)
        add(QLatin1String("smoothing=") + intText(f.VidStabSmoothing));
    // A negative value means no limit, and the option stays out; 0 is a real limit and is written.
    if (f.VidStabMaxshift >= 0)
        add(QLatin1String("maxshift=") + intText(f.VidStabMaxshift));
    // The window offers degrees; the filter takes radians up to 3.14.
    if (f.VidStabMaxangle >= 0) {
        // Called for its check alone: the text it returns is not used, as the value still has to
        // become radians.
        filtertext::checkedRange(f.VidStabMaxangle, 0, 180, "Video Stabilization", "VidStabMaxangle");
        const double radians = RoundToDecimals(double(f.VidStabMaxangle) * 3.14159265358979 / 180, 10000);
        // 90 degrees give about 1.5708, but 180 give about 3.1416, which is over the filter's
        // limit, so the value is capped at 3.14.
        add(QLatin1String("maxangle=") + numText(std::min(3.14, radians)));
    }
    if (f.VidStabOptalgo == 1)
        add(QStringLiteral("optalgo=avg"));
    if (f.VidStabCrop == 1)
        add(QStringLiteral("crop=black"));
    // The record holds a percentage of full size, the filter takes the change from it: 120 becomes
    // zoom=20 and 80 becomes zoom=-20.
    if (f.VidStabZoom != 100)
        add(QLatin1String("zoom=") + intText(f.VidStabZoom - 100));
    if (f.VidStabZoomspeed != 25)
        add(QLatin1String("zoomspeed=") + filtertext::hundredths(f.VidStabZoomspeed));
    if (f.VidStabOptZoom != 1)
        add(QLatin1String("optzoom=") + intText(f.VidStabOptZoom));
    if (f.VidStabInterpol != 2)
        add(QLatin1String("interpol=") + intText(f.VidStabInterpol));
    if (f.VidStabInvert)
        add(QStringLiteral("invert=1"));
    if (f.VidStabRelative)
        add(QStringLiteral("relative=1"));
    // In tripod mode the filter itself sets smoothing and relative to 0, overriding whatever was
    // written for them above.
    if (f.VidStabVirtualTripod)
        add(QStringLiteral("tripod=1"));
    // The engine's first pass writes the job's own motion data file and puts
    // its path in the marker's place.
    c.append(QLatin1String("vidstabtransform=") + options + QLatin1String("input=")
                 + QString::fromUtf16(engine::MarkerVidStabDataFile),
             kMixesPictures);
}

// Needs no motion data from an earlier pass, so no marker is written. Unlike vidStab, it writes
// every option, defaults included.
void deshake(VideoFilterContext& c, const FilterObject& f)
{
    using filtertext::checkedNumber;
    const char* kind = "Deshake";
    c.append(QLatin1String("deshake=x=") + checkedNumber(f.DeShakeLeft, kind, "DeShakeLeft") + QLatin1String(":y=")
                 + checkedNumber(f.DeShakeTop, kind, "DeShakeTop") + QLatin1String(":w=")
                 + checkedNumber(f.DeShakeWidth, kind, "DeShakeWidth") + QLatin1String(":h=")
                 + checkedNumber(f.DeShakeHeight, kind, "DeShakeHeight") + QLatin1String(":edge=")
                 + intText(f.DeShakeEdge) + QLatin1String(":blocksize=") + intText(f.DeShakeBlockSize)
                 + QLatin1String(":contrast=") + intText(f.DeShakeContrast) + QLatin1String(":search=")
                 + intText(f.DeShakeSearch),
             kMixesPictures);
}

} // namespace kestrova::videokinds
