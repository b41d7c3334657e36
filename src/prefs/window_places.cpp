#include "prefs/window_places.h"

#include <QGuiApplication>
#include <QScreen>

namespace kestrova {

namespace {

// The main window's design size and the preview window's first place.
constexpr WindowFrame kMainWindowFirstFrame{0, 0, 1000, 580};
constexpr WindowFrame kPreviewWindowFirstFrame{0, 50, 0, 0};

struct Places {
    WindowFrame mainStored = kMainWindowFirstFrame;
    WindowFrameAccess mainAccess;
    WindowFrame previewStored = kPreviewWindowFirstFrame;
    WindowFrameAccess previewAccess;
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
    auto& p = places();
    return p.mainAccess ? p.mainAccess.get() : p.mainStored;
}

void setMainWindowFrame(const WindowFrame& frame)
{
    auto& p = places();
    p.mainStored = frame;
    if (p.mainAccess)
        p.mainAccess.set(frame);
}

void bindMainWindowFrame(WindowFrameAccess access)
{
    places().mainAccess = std::move(access);
}

WindowFrame previewWindowFrame()
{
    auto& p = places();
    return p.previewAccess ? p.previewAccess.get() : p.previewStored;
}

void setPreviewWindowFrame(const WindowFrame& frame)
{
    auto& p = places();
    p.previewStored = frame;
    if (p.previewAccess)
        p.previewAccess.set(frame);
}

void bindPreviewWindowFrame(WindowFrameAccess access)
{
    places().previewAccess = std::move(access);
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

void setMainScreenSizeForTesting(QSize size)
{
    places().screenForTesting = size;
}

void resetWindowPlacesForTesting()
{
    places() = Places{};
}

} // namespace kestrova
