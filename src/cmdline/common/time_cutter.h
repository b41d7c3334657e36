#pragma once

// The Time Cutter filter: seconds cut off the start and the end of the
// source. Its cut sets the seek and duration pieces of the line and the
// item's trimming texts, which the video and audio fade-outs read; the
// fades take the cut from here, so that they see it whether their chain is
// built before or after the cutter's step.

#include "records/records_fwd.h"

namespace kestrova {

struct TimeCut {
    QString seekText;       // the start as written after " -ss "; empty for no cut at the start
    double start = 0;       // the seconds of seekText, when it is set
    QString trimmingStart;  // the item's EncodeTrimmingStart after the cut (when seekText is set)
    bool cutsEnd = false;   // the end is cut
    double duration = 0;    // seconds left, when cutsEnd
    QString trimmingLength; // the item's EncodeTrimmingLength after the cut (when cutsEnd)
};

// The cut of one Time Cutter record of the item. CommandLineBuildError
// when a cut is not a number of seconds or leaves nothing of the source.
TimeCut timeCutFor(const FilterObject& filter, const BatchItem& item);

// The output's length in seconds, with their fraction, as the fade-outs
// reckon it: the trimmed length when there is one (no longer than what is
// left after the start), otherwise the play time less the trimmed start,
// with every Time Cutter record of the item applied first.
double outputSecondsForFades(const BatchItem& item);

// The most frames the averaging denoiser may average over in the item's
// output: twice the frames it has (its length as the fades reckon it, at
// the source's rate), or the odd number below; 0 when that is not known.
qint64 averagingFramesMostOfOutput(const BatchItem& item);

} // namespace kestrova
