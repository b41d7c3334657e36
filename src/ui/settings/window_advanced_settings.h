#pragma once

// The advanced encoder-options window ("Advanced Options"). One instance,
// created hidden on first use; closing it hides it and remembers its
// position.
//
// So far it has its page selector and page panel and, on the Bitstream
// Filters page, the H.264 bitstream box of the general options; the other
// option controls come with the window's own work.

#include "controls/single_window.h"
#include "ui/settings/settings_target.h"

namespace kestrova {

class CheckBox;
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

    // "Convert H264 or HEVC bitstream from length to start code prefixed
    // mode": the target item's general option EncodeOption_H264Bitstream.
    CheckBox* Convert_H264Bitstream = nullptr;
    void Convert_H264Bitstream_Action();

    // The item the general option is stored into (set by the general
    // options loader or a format rule).
    void setTarget(const BatchItemPtr& item) { m_item.set(item); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    WindowAdvancedSettings();

    ItemTarget m_item;
};

} // namespace kestrova
