/*
 * Keeps the window frames, the places read from the settings file and the positions windows open
 * at, in two function-local statics. The registered module reset puts back windowPlaces() only;
 * places() returns to its first values through resetWindowPlacesForTesting().
 */
#include "prefs/window_places.h"

#include "batch/state_reset.h"
#include "prefs/prefs_host.h"

#include <QGuiApplication>
#include <QScreen>

namespace kestrova {

namespace {

// The main window's design size and the preview window's first place.
constexpr WindowFrame kMainWindowFirstFrame{0, 0, 1000, 580};
constexpr WindowFrame kPreviewWindowFirstFrame{0, 50, 0, 0};

struct Places {
    WindowFrame main = kMainWindowFirstFrame;
    WindowFrame preview = kPreviewWindowFirstFrame;
    // One element per StoredPlaceKey, indexed by the key's number.
    StoredPlace stored[4];
    QSize screenForTesting;
};

Places& places()
{
    static Places p;
    return p;
}

} // namespace

WindowPlaces& windowPlaces()
{
    static WindowPlaces places;
    return places;
}

static const ModuleStateReset resetWindowPlaces([] { windowPlaces() = {}; });

WindowFrame mainWindowFrame()
{
    // The stored frame answers only while the host reports no live one.
    return prefsHost().liveMainWindowFrame().value_or(places().main);
}

void setMainWindowFrame(const WindowFrame& frame)
{
    places().main = frame;
    prefsHost().moveMainWindow(frame);
}

WindowFrame previewWindowFrame()
{
    return places().preview;
}

void setPreviewWindowFrame(const WindowFrame& frame)
{
    places().preview = frame;
}

QSize mainScreenSize()
{
    const auto& p = places();
    if (p.screenForTesting.isValid() && !p.screenForTesting.isEmpty())
        return p.screenForTesting;
    // A plain QCoreApplication, or none at all, fails this cast, so no screen is asked for without
    // a GUI application.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            return screen->geometry().size();
    }
    return QSize(1920, 1080);
}

StoredPlace& storedPlace(StoredPlaceKey key)
{
    return places().stored[int(key)];
}

qint64 placeToWrite(StoredPlaceKey key, qint64 current)
{
    const StoredPlace& place = storedPlace(key);
    // With stored -900 and applied 50, a window still at 50 writes -900 and one moved to 60 writes
    // 60.
    return place.known && current == place.applied ? place.stored : current;
}

void setMainScreenSizeForTesting(QSize size)
{
    places().screenForTesting = size;
}

void resetWindowPlacesForTesting()
{
    places() = Places{};
}

} // namespace kestrova
