#pragma once

// Filling both filter windows from one filter entry of an item.

#include "records/records.h"
#include "ui/filters/audio_form.h"

#include <span>

namespace kestrova {

// False, with nothing changed and no window made, when the item has no
// filter entries or filterIndex names none of them. Otherwise
// CurrentFilterIndex becomes filterIndex and every value control of both
// filter windows is set from that entry, whatever its filter, with
// LoadingSettings raised: the handlers store nothing but still bring their
// pages' dependent controls into line. LoadingSettings is lowered at the
// end, also when a control throws (a null entry throws NilObjectException).
// A shown audio filter window whose page is not the entry's hides: its
// next change would land in an entry of another page. Titles and pages
// stay as they are.
bool LoadFilterSettings(Integer itemIndex, Integer filterIndex);

// How a loader row sets its control from the entry.
enum class LoadKind {
    Row,         // popup: the stored row (beyond its rows: its last row)
    Slider,      // slider: the number plus the row's offset
    Check,       // check box
    Text,        // text field: the text
    ComboText,   // combo box: the text
    ComboNumber, // combo box: the number in shortest form ("0.25", "1")
    FileName,    // text field: the file's name, empty when there is none
    MergeStream, // merge stream popup: the stored row, once the stream rows are built
};

// One row of the audio filter window's part of the loader, in the order
// the rows are loaded.
struct FilterLoaderRow {
    const char* control;
    AudioMember member;
    FilterField property; // Integer, Boolean, String or Double of FilterObject, or File (FileName rows)
    File FilterObject::* file = nullptr;
    LoadKind kind = LoadKind::Row;
    int offset = 0;
};
std::span<const FilterLoaderRow> AudioFilterLoaderRows();

} // namespace kestrova
