#pragma once

// The video and audio stream settings windows of the selected item, with
// what other windows use of them so far. One instance each, created hidden
// on first use; showing them runs no loader.

#include "controls/control_layer.h"
#include "controls/popup_menu_adv.h"
#include "controls/single_window.h"
#include "records/records.h"

namespace kestrova {

class WindowVideoSettings : public SingleWindow<WindowVideoSettings> {
    Q_OBJECT
    friend class SingleWindow<WindowVideoSettings>;

public:
    // "Manual", "Same as Source", "Very Low Quality" .. "Very High Quality".
    PopupMenu* VideoBitRatePreset = nullptr;

    void VideoBitRatePreset_Change();

    // The video codec popup (row 0 the passthru choice); its change stores
    // the codec into the selected item's video record.
    PopupMenuAdv* Convert_VideoCodec = nullptr;
    void Convert_VideoCodec_Change();
    // Brings the bitrate figure up to date for the loaded values.
    void updateVideoBitrateInWindowSettings();

    // The pixel formats, a fixed list of 91 rows from "Default"; its change
    // stores the row's text into the selected item's video record.
    PopupMenuAdv* Convert_VideoPixFormat = nullptr;
    void Convert_VideoPixFormat_Change();

private:
    WindowVideoSettings();
};

class WindowAudioSettings : public SingleWindow<WindowAudioSettings> {
    Q_OBJECT
    friend class SingleWindow<WindowAudioSettings>;

public:
    // The audio codec popup of the stream SelectedAudioStreamIndex (row 0
    // the passthru choice); its change stores the codec into that stream.
    PopupMenuAdv* Convert_AudioCodec = nullptr;
    void Convert_AudioCodec_Change();

private:
    WindowAudioSettings();
};

// Fills the audio settings window from one audio stream of one item and
// makes that stream the one it edits (SelectedAudioStreamIndex);
// LoadingSettings is raised while it fills the window and lowered at the end.
void LoadAudioSettings(Integer itemIndex, Integer streamIndex);

} // namespace kestrova
