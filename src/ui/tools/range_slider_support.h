#pragma once

// What the trim range slider and the preview range slider share: the strip
// canvas with its drag events, the application-wide cursor over the
// handles, and the conversions between seconds and the time fields' times.

#include "controls/canvas.h"
#include "controls/time_selector.h"

#include <functional>

namespace kestrova {

// A canvas that also reports the pointer moving with the button held after
// a press it took.
class StripCanvas : public Canvas {
    Q_OBJECT
public:
    using Canvas::Canvas;

    std::function<void(int x, int y)> onMouseDrag;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
};

// Hands the canvas's events to the slider's handlers of the same names.
template <class Slider>
void connectStripCanvas(StripCanvas* canvas, Slider* slider)
{
    canvas->onPaint = [slider](QPainter& g, const QRect&) { slider->SliderCanvas_Paint(g); };
    canvas->onMouseDrag = [slider](int x, int y) { slider->SliderCanvas_MouseDrag(x, y); };
    canvas->onMouseDown = [slider](int x, int y) { return slider->SliderCanvas_MouseDown(x, y); };
    canvas->onMouseUp = [slider](int x, int y) { slider->SliderCanvas_MouseUp(x, y); };
    canvas->onMouseMove = [slider](int x, int y) { slider->SliderCanvas_MouseMove(x, y); };
    if constexpr (requires { slider->SliderCanvas_MouseExit(); })
        canvas->onMouseExit = [slider] { slider->SliderCanvas_MouseExit(); };
}

// The cursor over every window: the east-west arrow over a handle, else the
// standard pointer. Set only when it is another one.
void setSliderCursor(bool overHandle);

// Seconds to a time of the time fields, the fraction dropped (negative
// times count as 0).
ClockTime clockTimeOfSeconds(double seconds);
double TimeToSeconds(ClockTime time);

// "HH:MM:SS" of a time field's time.
QString clockTimeText(ClockTime time);

// Writes a time field's boxes as two-digit numbers from its time: seconds,
// minutes, then hours.
void rewriteTimeBoxes(TimeSelector& field);

} // namespace kestrova
