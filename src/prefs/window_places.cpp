#include "prefs/window_places.h"

#include <QGuiApplication>
#include <QScreen>

namespace kestrova {

namespace {

// The main window's design size and the preview window's first place.
constexpr WindowFrame kMainWindowFirstFrame{0, 0, 1000, 580};
constexpr WindowFrame kPreviewWindowFirstFrame{0, 50, 0, 0};

// One window's frame: the live one once the window is bound, the stored one
// until then. Setting it keeps both.
struct Place {
    WindowFrame stored;
    WindowFrameAccess access;

    WindowFrame get() const { return access ? access.get() : stored; }
    void set(const WindowFrame& frame)
    {
        stored = frame;
        if (access)
            access.set(frame);
    }
};

struct Places {
    Place main{kMainWindowFirstFrame, {}};
    Place preview{kPreviewWindowFirstFrame, {}};
    StoredPlace stored[4];
    QSize screenForTesting;
};

Places& places()
{
    static Places p;
    return p;
}

} // namespace

WindowFrame mainWindowFrame()
{
    return places().main.get();
}

void setMainWindowFrame(const WindowFrame& frame)
{
    places().main.set(frame);
}

void bindMainWindowFrame(WindowFrameAccess access)
{
    places().main.access = std::move(access);
}

WindowFrame previewWindowFrame()
{
    return places().preview.get();
}

void setPreviewWindowFrame(const WindowFrame& frame)
{
    places().preview.set(frame);
}

void bindPreviewWindowFrame(WindowFrameAccess access)
{
    places().preview.access = std::move(access);
}

QSize mainScreenSize()
{
    const auto& p = places();
    if (p.screenForTesting.isValid() && !p.screenForTesting.isEmpty())
        return p.screenForTesting;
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

Integer placeToWrite(StoredPlaceKey key, Integer current)
{
    const StoredPlace& place = storedPlace(key);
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
