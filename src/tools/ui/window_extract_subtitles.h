#pragma once

// The subtitle extraction window: the streams of the selected item and the
// format to extract to. One instance, created hidden on first use, when it
// chooses the format row used last (ExtractSubtitlesFormat).

#include "controls/control_layer.h"
#include "controls/single_window.h"

namespace kestrova {

class WindowExtractSubtitles : public SingleWindow<WindowExtractSubtitles> {
    Q_OBJECT
    friend class SingleWindow<WindowExtractSubtitles>;

public:
    // The subtitle streams to extract, and "Embeded Closed Captions".
    PopupMenu* ListSubtitlesStreams = nullptr;
    // "ASS", "SRT", "SRT Without Styling Info", "DVD_SUBTITLE".
    PopupMenu* ExtractToFormat = nullptr;

    void ListSubtitlesStreams_Change();
    // Stores the chosen row in ExtractSubtitlesFormat.
    void ExtractToFormat_Change();

private:
    WindowExtractSubtitles();
};

} // namespace kestrova
