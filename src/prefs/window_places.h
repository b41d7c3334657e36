#pragma once

// The window frames that the settings file keeps: the main window's frame
// and the preview window's position, and the size of the main screen that
// the settings reader checks them against.
//
// While there is a main window, its frame is the live one the windows'
// host gives (prefsHost(), prefs/prefs_host.h), so that the writer reads
// where it is now and the reader moves it. Without one (and in tests) a
// stored frame stands in for it. The preview window's place is stored only.

#include "records/record_types.h"

#include <QSize>

namespace kestrova {

struct WindowFrame {
    qint64 left = 0;
    qint64 top = 0;
    qint64 width = 0;
    qint64 height = 0;
    friend bool operator==(const WindowFrame&, const WindowFrame&) = default;
};

// The main window's frame (left, top, width, height in pixels).
WindowFrame mainWindowFrame();
void setMainWindowFrame(const WindowFrame& frame);

// The preview window's frame; the settings file keeps its top and left.
WindowFrame previewWindowFrame();
void setPreviewWindowFrame(const WindowFrame& frame);

// The settings and advanced windows' places as the settings file held them.
// The reader may put such a window elsewhere (a place off the screen takes
// a fallback); as long as the window stays where the reader put it, the
// writer writes back what the file held, so that a start and a close with
// nothing done leave the file as it was.
enum class StoredPlaceKey { SettingsTop, SettingsLeft, AdvancedTop, AdvancedLeft };
struct StoredPlace {
    bool known = false; // read from the file in this run
    qint64 stored = 0;  // the number the file held
    qint64 applied = 0; // the place the reader gave the window
};
StoredPlace& storedPlace(StoredPlaceKey key);
// What the writer writes for the window now at `current`.
qint64 placeToWrite(StoredPlaceKey key, qint64 current);

// The places of the settings, advanced and filters windows that the settings
// file keeps and the windows open at (the settings window's saved place is
// where the file put it, written back on close).
struct WindowPlaces {
    qint64 SettingsWindowTop = 0;
    qint64 SettingsWindowLeft = 0;
    qint64 SettingsWindowSavedTop = 0;
    qint64 SettingsWindowSavedLeft = 0;
    qint64 AdvancedWindowTop = 50;
    qint64 AdvancedWindowLeft = 0;
    qint64 FiltersWindowTop = 50;
    qint64 FiltersWindowLeft = 0;
};
// The program's one set (main thread); back to the first values with
// InitialiseModuleState.
WindowPlaces& windowPlaces();

// The full size of the main (first) screen; 1920 x 1080 when there is none.
QSize mainScreenSize();
void setMainScreenSizeForTesting(QSize size); // an empty size restores the real one

// Back to the first values, unbound (tests).
void resetWindowPlacesForTesting();

} // namespace kestrova
