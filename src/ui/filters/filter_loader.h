#pragma once

// Filling both filter windows from one filter entry of an item.

#include "records/records_fwd.h"
#include "ui/filters/audio_form.h"

#include <span>

namespace kestrova {

// False, with nothing changed and no window made, for a null item, one no
// longer in the batch list, or when the item has no filter entries or
// filterIndex names none of them. Otherwise
// filterSelection().CurrentFilterIndex becomes filterIndex and every value control of both
// filter windows is set from that entry, whatever its filter, with
// LoadingSettings raised: the handlers store nothing but still bring their
// pages' dependent controls into line. LoadingSettings is lowered at the
// end, also when a control throws (a null entry throws NilObjectException).
// A shown audio filter window whose page is not the entry's hides: its
// next change would land in an entry of another page. Titles and pages
// stay as they are.
bool LoadFilterSettings(const BatchItemPtr& item, qint64 filterIndex);

// How a loader row sets its control from the entry.
enum class LoadKind {
    Row,         // popup: the stored row (beyond its rows: its last row)
    Slider,      // slider: the number plus the row's offset
    Check,       // check box
    Text,        // text field: the text
    ComboText,   // combo box: the text
    ComboNumber, // combo box: the number as text (audio doubles in shortest form, "0.25", "1")
    FileName,    // text field: the file's name, empty when there is none
    MergeStream, // merge stream popup: the stored row, once the stream rows are built
    RowByText,   // popup: the first row whose text is the stored text (else row 0)
    NumberText,  // text field: the whole number as decimal text
    Colour,      // colour swatch: the fill colour
    FilePath,    // text field: the file's full native path
    FixedRow,    // popup: the row whose text is the stored number
};

// The window a loader row fills.
enum class FilterWindowKind { Audio, Video };

// One row of the loader. Video rows name their control only: the video
// filter window sets it through its own page table line, whose store
// target is `property` and whose conversion agrees with `kind`.
struct FilterLoaderRow {
    const char* control;
    AudioMember member;   // audio rows
    FilterField property; // qint64, bool, QString, double, Color or File of FilterObject (audio FileName rows: `file`)
    File FilterObject::*file = nullptr;
    LoadKind kind = LoadKind::Row;
    int offset = 0; // sliders: shown value = stored value + offset
    FilterWindowKind window = FilterWindowKind::Audio;
};

// Every row of both filter windows, in the order the rows are loaded.
std::span<const FilterLoaderRow> filterLoaderRows();
// The audio rows of that table, in the same order.
std::span<const FilterLoaderRow> audioFilterLoaderRows();

} // namespace kestrova
