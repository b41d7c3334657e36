#pragma once

// What the auxiliary windows (terminal output, error log, media
// information, command-line editor, update, About, disclaimer) share: their
// controls placed at design coordinates and locked to edges, the design
// font, the text areas, the shared Edit menu bar above a content area of the
// design size, and the rule that the user's close only hides a window.

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include <initializer_list>

class QCloseEvent;
class QColor;
class QFont;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace kestrova {

class Anchors;

namespace aux {

// The windows' interface font: "System" at `pixelSize`.
QFont systemFont(int pixelSize);

// Places `control` at design coordinates of its parent and locks it to the
// given edges (Anchors::Edge); the parent must have its design size.
void place(Anchors& anchors, QWidget* control, int left, int top, int width, int height, int edges);

// A text area of these windows: plain text, wrapping at its width with a
// vertical scroll bar only, no frame unless `border`, the Tab key moving the
// focus, black text on white in the system font of `pixelSize` (0: the
// system font at its own size).
QPlainTextEdit* makeTextArea(QWidget* parent, const QString& name, bool readOnly, int pixelSize, bool border = false);

// A push button in the system font of 14 pixels that is never the default
// button (Enter does not press it); placeButton also places it.
QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption);
QPushButton* placeButton(Anchors& anchors, QWidget* parent, const QString& name, const QString& caption,
                         const QRect& box, int edges);

// The Tab key moves through the controls in this order.
void setTabChain(std::initializer_list<QWidget*> controls);

// What every auxiliary window is given first: its object name and title,
// no part in keeping the program running, and the largest size. A window
// that `endsOnClose` is destroyed when it is closed.
void setUpWindow(QWidget* window, const QString& name, const QString& title, bool endsOnClose);

// The one open window of a class that ends when it is closed: reach()
// makes it (with `make`) when none is open, existing() makes none.
template <class Window>
class OneOpenWindow {
public:
    static Window* existing() { return s_window.data(); }

protected:
    template <class Make>
    static Window& reach(Make make)
    {
        if (!s_window)
            s_window = make();
        return *s_window;
    }

private:
    static inline QPointer<Window> s_window;
};

// Gives `window` the shared Edit menu bar above a content area of
// `designSize`, which the window's controls are placed on; the window is
// sized to hold both. The content area follows the window's size.
QWidget* contentBelowMenuBar(QWidget* window, QSize designSize, QSize minimumSize);

// A label in its design colour (black text, a blue link) in the light
// appearance; in the dark one it keeps the desktop's text colour (for a link
// its link colour), which stays readable on the dark background.
void setDesignTextColour(QWidget* label, const QColor& colour, bool link = false);

// The hide rule of the windows that stay with their owner: a close the user
// asks for (the title bar's close button) only hides the window; a close the
// program itself makes (the application quitting) goes through.
void hideUnlessQuitting(QWidget* window, QCloseEvent* event);

// The window the auxiliary windows float over (the main window), or null.
QWidget* ownerWindow();

// Moves `window` to the middle of the screen it is on (the main screen
// when it has none yet).
void centreOnScreen(QWidget* window);
// Moves `window` over the middle of `over` (when given).
void centreOver(QWidget* window, QWidget* over);

} // namespace aux
} // namespace kestrova
