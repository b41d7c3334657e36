#pragma once

// The settings Make DVD gives its job: its own copy of the first item's
// settings (batch/tool_settings.h), set up from the batch and the DVD
// window's choices. The VOB format comes from the format rules, which
// store into the copy lent to the first item; the rest is worked out here
// and written into the copy itself. Nothing here needs a window.

#include "records/records_fwd.h"

#include <QString>

namespace kestrova::dvd {

// The format row for the batch's frame rate, as the scan of the batch
// found it: "25 FPS" is "25fps PAL" (0), a 23.9x rate "23.97fps NTSC" (1),
// a 29.9x rate "29.97fps NTSC" (2); any other keeps `shownRow`.
int formatRowForRate(const QString& rate, int shownRow);

// The VOB format for the first item, which holds the DVD's settings lent:
// the VOB container's rules, its preset, the settings summary, and the
// video bitrate chosen by the bitrate field (no preset).
void applyVOBFormat(const BatchItemPtr& first);

// The DVD window's format row (`row` of "25fps PAL", "23.97fps NTSC",
// "29.97fps NTSC", its text `text`) for the first item, which holds the
// DVD's settings lent: the frame rate of the VOB lists and, for a VOB
// output, the target type and the size of the standard the text names.
void applyFormatRow(const BatchItemPtr& first, int row, const QString& text);

// The DVD window's border choices, by row.
struct Borders {
    int bordersRow = 1; // "None", "Auto Padding", "Auto Cropping"
    int aspectRow = 0;  // "16:9", "4:3", "Full Resolution", "Panavision 2.35:1"
};

// Gives the DVD's settings the target size and the borders: for "Auto
// Padding" and "Auto Cropping" the padding or cropping filter the settings
// name already, else a new one at the end of the chain, made to the 16:9
// or 4:3 picture of the aspect choice ("Full Resolution" and "Panavision"
// leave its flags alone).
void giveDVDFrame(BatchItem& settings, const Borders& borders);

} // namespace kestrova::dvd
