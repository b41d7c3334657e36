#pragma once

// What the executable routines ask of the windows of the program. The main
// window installs its host (ui/main/main_window_hosts.cpp); without one
// nothing is shown.

namespace kestrova {

class FFmpegHost {
public:
    virtual ~FFmpegHost() = default;
    // The batch list was emptied because the executable changed: rebuild the
    // batch list, show the drop-media page, no row clicked, hide the right
    // pane, rebuild the settings list and the file counts.
    virtual void batchEmptied() {}
};

// The host in use; the quiet one until setFFmpegHost() installs another.
FFmpegHost& ffmpegHost();
// Installs `host` (not owned); nullptr restores the quiet one.
void setFFmpegHost(FFmpegHost* host);

} // namespace kestrova
