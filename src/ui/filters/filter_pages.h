#pragma once

// Opening a filter's page in the filter windows, and the checks an added
// video filter passes first.

#include "records/records_fwd.h"

#include <QString>

#include <vector>

namespace kestrova {

// One routing entry of the filter rows: a filter name sought in the row's
// caption, the window it opens (the audio filter window or the video
// filter window), its page and its height (the width is 480).
struct FilterRoute {
    int position; // 1..86, the order in which the entries are tried
    const char* name;
    bool audio;
    int page;
    int height;
};
const std::vector<FilterRoute>& filterRoutes();

// The entry that opens the filter named in a caption or filterType (the
// last one that applies, as ShowFilterSettingsPage tries them); null for a
// name of no filter.
const FilterRoute* filterRouteFor(const QString& caption);

// Shows the editor of the filter row whose caption is `caption` (a blank
// and the record's filterType): its window sized 480 wide and as high as
// the filter's page, titled with the caption, turned to the filter's page
// and shown when hidden. A filter whose name holds another filter's name
// ("MPDecimate", "Zscale") opens its own page. A name of no filter shows
// the video filter window as it stands. Always true.
bool ShowFilterSettingsPage(const QString& caption);

// The messages of the video check, each two lines with an empty one
// between.
QString noVideoStreamMessage();
QString videoPassthruMessage();
QString audioPassthruMessage();

// True, after showing why, when the item cannot take a video filter: it has
// no video stream, or its video is passed through.
bool IsVideoFilterBlocked(const BatchItem& item);

} // namespace kestrova
