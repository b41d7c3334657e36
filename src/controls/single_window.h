#pragma once

// The tool windows the program keeps one of (settings, filters, the tools
// of the action pane). Each is made, hidden, on the first instance() call,
// is forgotten again when it is destroyed, and closing it only hides it.
// A window that must do more when it is closed overrides closeEvent and
// ends with SingleWindow::closeEvent.
//
//     class WindowWatchFolderNew : public SingleWindow<WindowWatchFolderNew> {
//         Q_OBJECT
//         friend class SingleWindow<WindowWatchFolderNew>;
//         WindowWatchFolderNew(); // only instance() makes one
//     };

#include <QCloseEvent>
#include <QMargins>
#include <QRect>
#include <QWidget>

namespace kestrova {

// ---- Windows that open on the screen ----
// Every window's first and restored place is kept within the available
// area of the screen it opens on (QScreen::availableGeometry: without the
// panels), its title bar included.

// Where a window frame goes within an area: moved, never resized, until
// it lies inside; a frame wider or taller than the area is put at the
// area's left or top edge, so that its title bar and its top row show.
QRect placedWithin(const QRect& frame, const QRect& area);
// The frame a top-level window has or will have once the window manager
// has framed it: its real frame once shown and framed, before that its
// geometry with a title bar and borders as the desktop's style draws them.
QRect expectedFrame(const QWidget& window);
// The available area of the screen the window opens on: the one holding
// the middle of its frame, else its parent's, else the primary screen.
QRect availableAreaFor(const QWidget& window);
// Fits a top-level window to the available area of its screen
// (fitToScreen, screen_fit.h), then moves it so that its expected frame
// lies within the area. Popups, tool tips and child widgets are left where
// they are.
void keepOnScreen(QWidget& window);
// From now on, every top-level window the application shows is kept on its
// screen (keepOnScreen at each show). Installed once; later calls do
// nothing.
void keepWindowsOnScreen();
// The available area that availableAreaFor answers (tests give a small
// screen); an empty rectangle puts the screens' own back.
void setAvailableAreaForTesting(const QRect& area);

// Gives a window a new size. A window of fixed size (the settings editors,
// which the user cannot resize) stays fixed at the new size; a shown window
// is fitted to its screen again (screen_fit.h), and one whose controls are
// in a scroll area lays them out at the new size there.
void resizeWindow(QWidget& window, int width, int height);

template <class Window, class Base = QWidget>
class SingleWindow : public Base {
public:
    // The window, made on the first call.
    static Window& instance()
    {
        if (!s_window)
            s_window = new Window;
        return *s_window;
    }
    // The window when it has been made, else null; makes none.
    static Window* existing() { return s_window; }

    // Moves the window over the middle of `parent` (when given), then shows
    // and raises it without waiting for it.
    void showWithin(QWidget* parent)
    {
        if (parent)
            this->move(parent->geometry().center() - this->rect().center());
        this->show();
        this->raise();
    }

protected:
    explicit SingleWindow(Qt::WindowFlags flags = {}) : Base(nullptr, flags) {}
    // Only instance() makes the window, so the one destroyed is the one kept.
    ~SingleWindow() override { s_window = nullptr; }

    void closeEvent(QCloseEvent* event) override
    {
        this->hide();
        event->ignore();
    }

private:
    static inline Window* s_window = nullptr;
};

} // namespace kestrova
