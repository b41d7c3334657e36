#pragma once

// The advanced encoder-options window ("Advanced Options"). One instance,
// created hidden on first use; closing it hides it and remembers its
// position.
//
// Not built yet: the option controls; the window has its page selector and
// page panel.

#include "controls/single_window.h"

namespace kestrova {

class PagePanel;
class PopupMenu;

class WindowAdvancedSettings : public SingleWindow<WindowAdvancedSettings> {
    Q_OBJECT
    friend class SingleWindow<WindowAdvancedSettings>;

public:
    PopupMenu* AdvancedPageSelector = nullptr; // 25 rows, "General Options" .. "Dash"
    PagePanel* AdvancedPanel = nullptr;        // 27 pages

    // Turns the panel to the selected row's page, sets the width to 550
    // and the page's title.
    void AdvancedPageSelector_Change();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    WindowAdvancedSettings();
};

} // namespace kestrova
