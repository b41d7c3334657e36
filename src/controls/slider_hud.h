#pragma once

// The drawn value sliders of the settings, filter and advanced windows.
//
// A slider holds a whole number between Minimum() and Maximum() and reports
// through valueChanged(float) (handlers read value() from the sender):
//  * setValue() clamps, places the knob, reports and repaints, also when
//    the number did not change;
//  * a drag reports each new whole number; a click on the track moves the
//    value a page (a tenth of the range, at least one) towards the pointer,
//    never past the number under it, and reports once;
//  * with the keyboard focus (a click or Tab gives it, and a frame in the
//    accent colour shows it), the arrow keys move by one, Page Up/Down by a
//    page, Home/End to the ends; the wheel moves by one a notch. Each
//    reports once.
//  * with a step above one, what the user moves to (a drag, a click, the
//    keys, the wheel) is Minimum plus whole steps, the nearest one (halves
//    upward): a step of 2 from 3 offers the odd numbers only. setValue
//    takes any number of the range, so a load shows what is stored.
// A window sets Minimum, Maximum, value and geometry, then calls open()
// (the control's opening step; it runs by itself at the first show when the
// window did not call it), and connects its valueChanged handler.

#include "records/record_types.h"

#include <QWidget>

namespace kestrova {

// What the two sliders share: range, value, knob and the value operations.
class HudSliderBase : public QWidget {
    Q_OBJECT
public:
    qint64 value() const { return mvalue; }
    void setValue(qint64 v);
    qint64 Minimum() const { return mMinimum; }
    void setMinimum(qint64 v) { mMinimum = v; }
    qint64 Maximum() const { return mMaximum; }
    void setMaximum(qint64 v) { mMaximum = v; }
    // Sets the range and places the knob anew; a value outside the range
    // moves to its nearest end (on the steps) and is reported.
    void setRange(qint64 minimum, qint64 maximum);
    qint64 step() const { return mStep; }
    void setStep(qint64 step) { mStep = step > 1 ? step : 1; }
    QString SliderName() const { return mSliderName; }
    void setSliderName(const QString& name) { mSliderName = name; } // no repaint

    // Reports mvalue, remembers it as the last reported value, repaints.
    void UpdateValueSetter();
    // Takes the value from the knob; reports and repaints only when it
    // differs from the last reported value.
    void UpdateValue();

    virtual void open() = 0;
    bool isOpen() const { return m_opened; }

    // The number the slider shows at its right ("" when it shows none).
    virtual QString valueText() const = 0;

    float Knobx = 0; // knob position in pixels, the end of the bar
    bool isDragged = false;

signals:
    void valueChanged(float newValue);
    void Open();

protected:
    explicit HudSliderBase(QWidget* parent);

    // Knob position for the current value and width.
    float knobForValue() const;
    // Moves the value a page towards x, not past the number at x, and
    // reports (a click).
    void clickStep(int x);
    // A page: a tenth of the range, at least one.
    qint64 pageStep() const;
    // Moves the value to v (clamped) and reports when it changed.
    void stepTo(qint64 v);
    // The number at x on the track.
    qint64 valueAt(int x) const;
    // The number of the steps nearest to v, within the range.
    qint64 onStep(qint64 v) const;
    static QString numberText(double shown);

    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

    qint64 mvalue = 0;
    qint64 mMinimum = 0;
    qint64 mMaximum = 0;
    qint64 mStep = 1;
    float lastValue = 0;
    QString mSliderName;
    bool m_opened = false;
    int m_wheelAngle = 0; // eighths of a degree not yet turned into steps
};

// The bar grows from the left edge; the value is shown at the right.
class SliderHUD : public HudSliderBase {
    Q_OBJECT
public:
    explicit SliderHUD(QWidget* parent = nullptr);

    // lastValue -1, DisplayDeler 1, knob placed for the current width, Open.
    void open() override;
    // Applies the pending drag position x1.
    void changeValueNow();
    QString valueText() const override;

    qint64 DisplayDeler = 0; // divisor of the shown number; "Off" as name hides it

    // Milliseconds between the first drag event of a press and the moment
    // the value starts to follow the pointer.
    static constexpr int DragDelayMs = 355;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void cancelPendingDrags() { ++m_dragGeneration; }

    qint64 x1 = 0;
    quint64 m_dragGeneration = 0;
};

// The bar grows from the middle; the value is shown as its offset from
// half of Maximum, so the middle of a range from 0 reads "0".
class SliderHUDCenter : public HudSliderBase {
    Q_OBJECT
public:
    explicit SliderHUDCenter(QWidget* parent = nullptr);

    // lastValue -1, knob in the middle whatever the value, Open.
    void open() override;
    QString valueText() const override;

    qint64 displayDeler = 1;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace kestrova
