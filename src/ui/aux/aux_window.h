#pragma once

// What the auxiliary windows (terminal output, error log, media
// information, command-line editor, update, About, disclaimer) share: their
// controls placed at design coordinates and locked to edges, the design
// font, the text areas, the shared Edit menu bar above a content area of the
// design size, and the rule that the user's close only hides a window.

#include <QSize>
#include <QString>

class QCloseEvent;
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
// focus, black text on white in the system font of `pixelSize`.
QPlainTextEdit* makeTextArea(QWidget* parent, const QString& name, bool readOnly, int pixelSize, bool border = false);

// A push button in the system font of 14 pixels that is never the default
// button (Enter does not press it).
QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption);

// Gives `window` the shared Edit menu bar above a content area of
// `designSize`, which the window's controls are placed on; the window is
// sized to hold both. The content area follows the window's size.
QWidget* contentBelowMenuBar(QWidget* window, QSize designSize, QSize minimumSize);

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
