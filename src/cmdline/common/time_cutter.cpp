/*
 * Works out which part of the source remains after cutting, and derives the output length and a
 * frame limit from it. timeCutFor reads one filter record, outputSecondsForFades lays such cuts
 * over the item's stored trimming, and averagingFramesMostOfOutput turns that length into frames.
 * The item is only read; results go back by value.
 */
#include "cmdline/common/time_cutter.h"

#include "batch/text_compare.h"
#include "batch/time_helpers.h"
#include "cmdline/common/filter_values.h"
#include "cmdline/common/text_rules.h"
#include "records/batch_item.h"
#include "records/filter_record.h"

#include <algorithm>

namespace kestrova {

using namespace cmdtext;

TimeCut timeCutFor(const FilterObject& filter, const BatchItem& item)
{
    TimeCut cut;
    const QString start =
        filtertext::checkedNumber(filter.CutTimerStart, "Time Cutter", "CutTimerStart", filtertext::Sign::NotNegative);
    const QString end =
        filtertext::checkedNumber(filter.CutTimerEnd, "Time Cutter", "CutTimerEnd", filtertext::Sign::NotNegative);
    if (start != QLatin1String("0")) {
        cut.seekText = start;
        cut.start = number(start);
        cut.trimmingStart = SecondsToHMS(number(start));
    }
    if (end != QLatin1String("0")) {
        const double playTime = timeTextSeconds(item.PlayTime);
        const double startCut = cut.seekText.isEmpty() ? 0.0 : number(start);
        cut.cutsEnd = true;
        // A 60 s source cut by 5 s at the start and 10 s at the end leaves 45 s.
        cut.duration = playTime - number(end) - startCut;
        if (cut.duration <= 0)
            filtertext::refuse("Time Cutter",
                               QStringLiteral("it cuts %1 s from the start and %2 s from the end of a source of %3 s, "
                                              "which leaves nothing to encode.")
                                   .arg(numText(startCut), numText(number(end)), numText(playTime)));
        cut.trimmingLength = SecondsToHMS(cut.duration);
    }
    return cut;
}

double outputSecondsForFades(const BatchItem& item)
{
    double start = timeTextSeconds(item.EncodeTrimmingStart);
    double length = timeTextSeconds(item.EncodeTrimmingLength);
    // A cutter replaces only the values it cuts, and a later record overrides an earlier one; cuts
    // are not added up.
    for (const auto& record : item.EncodeFilterObjects) {
        const FilterObject& filter = requireObject(record, "null filter record");
        if (!sameText(filter.filterType, QStringLiteral("Time Cutter")))
            continue;
        const TimeCut cut = timeCutFor(filter, item);
        if (!cut.seekText.isEmpty())
            start = number(cut.seekText);
        if (cut.cutsEnd)
            length = cut.duration;
    }
    const double rest = std::max(0.0, timeTextSeconds(item.PlayTime) - start);
    // With 60 s of play time, a start at 20 and a length of 50, this gives 40. When nothing is
    // left by the play time, as when it reads as 0, the length stands unchecked.
    if (length > 0)
        return rest > 0 ? std::min(length, rest) : length;
    return rest;
}

qint64 averagingFramesMostOfOutput(const BatchItem& item)
{
    const double frames = outputSecondsForFades(item) * number(item.VideoFPS);
    if (!(frames > 0))
        return 0;
    // An odd number: ffmpeg makes an even one the next odd one.
    const auto most = qint64(std::min(2 * frames, 1.0e9));
    // 100 frames give 200, then 199; under half a frame gives 0, then -1, which the lower bound
    // lifts to 1.
    return std::max<qint64>(1, most % 2 == 1 ? most : most - 1);
}

} // namespace kestrova
