#pragma once

// A control the window paints itself, with the pointer events its handlers
// are written for: MouseDown answers whether the press is taken (only then
// does MouseUp follow), MouseMove reports moves without a button held, and
// MouseEnter/MouseExit the pointer crossing the edge. A canvas paints
// nothing of its own and takes no keyboard focus, unless it is given the
// buttons it paints (setKeyButtons).

#include <QWidget>

#include <functional>
#include <vector>

namespace kestrova {

// Runs `action` (a button pressed from the keyboard) and gives the keys to
// the window it opened: the last top-level window that it showed and that
// is still shown (an editor, a tool window). Without that the keys stay in
// the window of the button, since the desktop does not give a tool window
// the focus when it appears.
void runGivingKeysToNewWindow(const std::function<void()>& action);

class Canvas : public QWidget {
    Q_OBJECT
public:
    explicit Canvas(QWidget* parent = nullptr);

    std::function<void(QPainter& g, const QRect& area)> onPaint;
    std::function<bool(int x, int y)> onMouseDown;
    std::function<void(int x, int y)> onMouseUp;
    std::function<void(int x, int y)> onMouseMove;
    std::function<void()> onMouseEnter;
    std::function<void()> onMouseExit;
    std::function<void()> onOpen;

    // Asks for a repaint. Canvases are not erased by Qt before they paint,
    // so both forms of the window's invalidate come here.
    void invalidate() { update(); }
    // Runs the Open handler (the window does so once, before it is shown).
    void runOpen()
    {
        if (onOpen)
            onOpen();
    }

    // The keyboard's way to the buttons the canvas paints: their places in
    // the canvas, in the order Tab visits them (asked afresh at each use, so
    // the list may follow what the canvas shows; empty: none to reach now).
    // With them the canvas takes the focus by Tab (a click leaves the focus
    // where it is); Tab, Shift+Tab and the arrow keys go from one button to
    // the next, on past the last to the window's next control; Return,
    // Enter and Space press the button with the focus as a click in its
    // middle does (the pointer handlers run: a move there, the press and,
    // when the press is taken, the release); and that button wears a focus
    // mark, a frame in the accent colour.
    void setKeyButtons(std::function<std::vector<QRect>()> buttons);
    // The button with the focus (also while the canvas is without it), -1
    // when the canvas shows none.
    int keyButton() const;
    void setKeyButton(int index);
    // Presses the button with the focus, as Return does.
    void pressKeyButton();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::vector<QRect> keyButtonPlaces() const;
    // Moves the focus mark one button on (or back); false past either end.
    bool stepKeyButton(bool next);

    bool m_pressTaken = false;
    std::function<std::vector<QRect>()> m_keyButtons;
    int m_keyButton = 0;
};

} // namespace kestrova
