/*
 * Turns a Time Cutter record into seek and length texts, and works out from them the seconds of
 * output that fades count with. TimeCutFor measures one record against its item's play time;
 * OutputSecondsForFades runs it over the item's filter list and lays the results over the item's
 * own trimming. Neither changes the item.
 */
#include "cmdline/time_cutter.h"

#include "batch/text_compare.h"
#include "batch/time_helpers.h"
#include "cmdline/filter_values.h"
#include "cmdline/text_rules.h"

namespace kestrova {

using namespace cmdtext;

TimeCut TimeCutFor(const FilterObject& filter, const batchObject& item)
{
    TimeCut cut;
    const QString start = filtertext::checkedNumber(filter.CutTimerStart, "Time Cutter", "CutTimerStart",
                                                    filtertext::Sign::NotNegative);
    const QString end
        = filtertext::checkedNumber(filter.CutTimerEnd, "Time Cutter", "CutTimerEnd", filtertext::Sign::NotNegative);
    if (start != QLatin1String("0")) {
        cut.seekText = start;
        cut.trimmingStart = SecondsToHMS(number(start));
    }
    if (end != QLatin1String("0")) {
        const double playTime = double(timeTextWholeSeconds(item.PlayTime));
        const double startCut = cut.seekText.isEmpty() ? 0.0 : number(start);
        cut.cutsEnd = true;
        // With a play time of 60 s, a start of 10 and an end of 5, this leaves 45 s.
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

qint64 OutputSecondsForFades(const batchObject& item)
{
    QString start = item.EncodeTrimmingStart;
    QString length = item.EncodeTrimmingLength;
    for (const auto& record : item.EncodeFilterObjects) {
        const FilterObject& filter = requireObject(record, "null filter record");
        if (!sameText(filter.filterType, QStringLiteral("Time Cutter")))
            continue;
        // A record replaces just the parts it cuts, so a later Time Cutter wins over an earlier
        // one and over the item's trimming.
        const TimeCut cut = TimeCutFor(filter, item);
        if (!cut.seekText.isEmpty())
            start = cut.trimmingStart;
        if (cut.cutsEnd)
            length = cut.trimmingLength;
    }
    const qint64 trimmed = timeTextWholeSeconds(length);
    if (trimmed != 0)
        return trimmed;
    // Without a length the output runs to the source's end: 60 s with a start of 10 gives 50.
    return timeTextWholeSeconds(item.PlayTime) - timeTextWholeSeconds(start);
}

} // namespace kestrova
