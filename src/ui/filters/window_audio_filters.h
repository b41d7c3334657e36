#pragma once

// The audio filter window: one page of PagePanel1 per audio filter (16
// pages, 0 "Audio Tempo" to 15 "Dynamic Normalizer"). It edits the filter
// record CurrentFilterIndex of the selected item. One instance, created
// hidden on first use; closing it hides it.
//
// So far it has its pages; the filter controls come with the window's own
// work.

#include "controls/single_window.h"

namespace kestrova {

class PagePanel;

class WindowAudioFilters : public SingleWindow<WindowAudioFilters> {
    Q_OBJECT
    friend class SingleWindow<WindowAudioFilters>;

public:
    PagePanel* PagePanel1 = nullptr;

private:
    WindowAudioFilters();
};

} // namespace kestrova
