#pragma once

// The general settings window of the selected item: general options (page
// 1), chapters (page 2), soft subtitle (page 3) and hard-burn subtitle
// (page 4) pages. One instance, created hidden on first use; closing it
// while the program runs hides it and remembers its position.
//
// Not built yet: the controls of the pages; the window has its pages, the
// chapter list and the hide-on-close.

#include "controls/control_layer.h"
#include "controls/single_window.h"

namespace kestrova {

class ListBox;
class PagePanel;

class WindowSettings : public SingleWindow<WindowSettings> {
    Q_OBJECT
    friend class SingleWindow<WindowSettings>;

public:
    PagePanel* PagePanel1 = nullptr;          // pages 0 to 4
    ListBox* Convert_ChapterListbox = nullptr; // number, title, start, end, timebase
    // The target file size in megabytes (page 1); its change stores the
    // text into the selected item unless LoadingSettings is raised.
    TextField* VideoFileSize = nullptr;
    void VideoFileSize_TextChange();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    WindowSettings();
};

} // namespace kestrova
