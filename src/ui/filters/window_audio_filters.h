#pragma once

// The audio filter window: one page of PagePanel1 per audio filter (16
// pages, 0 "Audio Tempo" to 15 "Dynamic Normalizer"). It edits the filter
// record CurrentFilterIndex of the selected item. One instance, created
// hidden on first use; closing it hides it.
//
// Not built yet: the filter controls; the window has its pages.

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
