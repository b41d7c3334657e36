#pragma once

// The video filter window: one page of PagePanelFilters per video filter
// (88 pages; page 31 is the metadata page). It edits the filter record
// CurrentFilterIndex of the selected item. One instance, created hidden on
// first use; closing it hides it and remembers its position.
//
// Not built yet: the filter controls; the window has its pages.

#include "controls/single_window.h"

namespace kestrova {

class PagePanel;

class WindowFilters : public SingleWindow<WindowFilters> {
    Q_OBJECT
    friend class SingleWindow<WindowFilters>;

public:
    PagePanel* PagePanelFilters = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    WindowFilters();
};

} // namespace kestrova
