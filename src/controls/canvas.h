#pragma once

// A control the window paints itself, with the pointer events its handlers
// are written for: MouseDown answers whether the press is taken (only then
// does MouseUp follow), MouseMove reports moves without a button held, and
// MouseEnter/MouseExit the pointer crossing the edge. Canvases take no
// keyboard focus and paint nothing of their own.

#include <QWidget>

#include <functional>

namespace kestrova {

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

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_pressTaken = false;
};

} // namespace kestrova
