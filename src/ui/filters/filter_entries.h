#pragma once

// The entries of the add-filter menus: one row per filter, in menu order,
// with what the add procedure stores and checks for it.

#include "records/records_fwd.h"

#include <QString>

#include <vector>

namespace kestrova {

// What an entry asks of the item before it adds its record.
enum class FilterCheck {
    VideoStream, // IsVideoFilterBlocked: a video stream that is encoded
    VideoCopy,   // refused only on a passed-through video stream
    AudioCopy,   // refused while an audio stream is passed through
    None,
};

// What an entry does beyond its checks and defaults.
enum class FilterEntryEffect {
    None,
    // Switches the video stream's pixel format from "Default" to "YUV420P".
    Yuv420Switch,
    // Clears the copy-timestamps option of a trimmed item.
    Cropping,
    // Needs libvidstab, and offers an (Un)Sharpen record after it.
    Stabilisation,
};

struct FilterEntry {
    const char* menuText;   // unique among the entries
    const char* category;   // the submenu of "Add Video Filter"; nullptr: directly in it (or an audio entry)
    bool audio;             // in "Add Audio Filter"
    const char* filterType; // stored; the rest of the program knows the filter by it
    const char* filterKind; // "Video", "Audio" or "" (left empty)
    FilterCheck check;
    const char* duplicateCheck; // the name IsSettingAlreadyAdded looks for; nullptr: none
    void (*defaults)(FilterObject& filter, const BatchItem& item); // nullptr: none
    FilterEntryEffect effect = FilterEntryEffect::None;
};

// The 86 entries: the ten categories of "Add Video Filter" with their
// entries, its five direct entries, then the sixteen audio entries.
const std::vector<FilterEntry>& filterEntries();

// The categories of "Add Video Filter", in menu order.
const std::vector<const char*>& filterCategories();

// The entry whose menu text is `text`; null when none.
const FilterEntry* findFilterEntry(const QString& text);

// True when the filter of an entry is missing from the ffmpeg in use
// (ffmpegCapabilities().FFmpegHasMcdeint for "Motion-compensation Deinterlacing").
bool filterEntryUnavailable(const FilterEntry& entry);

// The matrix sizes and amounts of an (Un)Sharpen record, for luma and chroma.
void setUnsharpValues(FilterObject& filter, qint64 lumaSize, qint64 lumaAmount, qint64 chromaSize, qint64 chromaAmount);

// The frame rate a new frame-rate filter starts at: the number the output
// video stream's rate begins with ("25fps PAL" is 25), else the source's.
QString startingFrameRate(const BatchItem& item);

} // namespace kestrova
