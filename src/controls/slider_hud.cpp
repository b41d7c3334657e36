/*
 * Turns mouse, wheel and key input into a whole number and draws it as a bar with two texts. The
 * state is held twice, as mvalue and as the pixel position Knobx: a drag sets Knobx and derives
 * the number through UpdateValue, while clicks, keys and the wheel set the number through stepTo
 * and derive Knobx. lastValue, the number last reported, keeps a drag within one number from
 * reporting again. SliderHUD starts a drag after a delay, SliderHUDCenter at the first move; a
 * release without a drag counts as a click.
 */
#include "controls/slider_hud.h"

#include "app/theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kestrova {

namespace {

const QColor disabledBar(0x44, 0x44, 0x44);
const QColor disabledText(0x80, 0x80, 0x80);
const QColor frameColor(0xAA, 0xAA, 0xAA);
const QColor centreBar(0xDD, 0xDD, 0xDD);
const QColor middleLine(0x88, 0x88, 0x88);
constexpr int NamePixelSize = 10;

int eventX(const QMouseEvent* event)
{
    return int(std::floor(event->position().x()));
}

// The thin outline around the strip, (0, 0) to (W, H - 1); with the keyboard
// focus a frame of two pixels in the accent colour.
void drawFrame(QPainter& p, const QWidget* slider)
{
    const int w = slider->width();
    const int h = slider->height();
    p.setBrush(Qt::NoBrush);
    if (slider->hasFocus()) {
        p.setPen(QPen(AccentColor, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.drawRect(QRectF(1, 1, w - 2, h - 3));
        return;
    }
    p.setPen(QPen(frameColor, 0.5));
    p.drawRect(QRect(0, 0, w - 1, h - 2));
}

void drawTexts(QPainter& p, const QWidget* w, const QString& value, const QString& name, double baseline)
{
    const QColor text = w->isEnabled() ? ThemeTextColor : disabledText;
    p.setPen(text);
    // The value is measured and drawn before the font shrinks for the name; it ends 10 pixels
    // short of the right edge.
    if (!value.isEmpty()) {
        const double width = p.fontMetrics().horizontalAdvance(value);
        p.drawText(QPointF((w->width() - 10) - width, baseline), value);
    }
    QFont small = p.font();
    small.setPixelSize(NamePixelSize);
    p.setFont(small);
    if (!name.isEmpty())
        p.drawText(QPointF(8, baseline), name);
}

} // namespace

// ------------------------------------------------------------ HudSliderBase

HudSliderBase::HudSliderBase(QWidget* parent) : QWidget(parent)
{
    // A click or Tab gives it the keys (the wheel reaches it under the
    // pointer); it takes its place in the window's Tab chain.
    setFocusPolicy(Qt::StrongFocus);
}

float HudSliderBase::knobForValue() const
{
    const double span = double(mMaximum) - double(mMinimum);
    // An empty range or a widget without width has no scale, so the knob rests at the left edge.
    // Otherwise 50 in 0 to 200 at width 342 gives 85.5.
    if (span == 0 || width() <= 0)
        return 0;
    return float((double(mvalue) - double(mMinimum)) * width() / span);
}

void HudSliderBase::setValue(qint64 v)
{
    qint64 result = v;
    if (mMinimum > v)
        result = mMinimum;
    if (mMaximum < v)
        result = mMaximum;
    mvalue = result;
    Knobx = knobForValue();
    UpdateValueSetter();
}

void HudSliderBase::setRange(qint64 minimum, qint64 maximum)
{
    mMinimum = minimum;
    mMaximum = maximum;
    const qint64 held = std::clamp(mvalue, std::min(minimum, maximum), std::max(minimum, maximum));
    if (held != mvalue) {
        stepTo(held);
        return;
    }
    Knobx = knobForValue();
    update();
}

void HudSliderBase::UpdateValueSetter()
{
    const float reported = float(mvalue);
    emit valueChanged(reported);
    lastValue = reported;
    update();
}

void HudSliderBase::UpdateValue()
{
    const double span = double(mMaximum) - double(mMinimum);
    const double exact = width() > 0 ? double(mMinimum) + double(Knobx) * span / width() : double(mMinimum);
    // Without steps the fraction is cut off: at width 342 over 0 to 100, pixel 173 is 50.58 and
    // gives 50. With steps the number is rounded first and then moved to the nearest step.
    mvalue = mStep > 1 ? onStep(qint64(std::llround(exact))) : qint64(std::trunc(exact));
    if (float(mvalue) == lastValue)
        return;
    UpdateValueSetter();
}

qint64 HudSliderBase::pageStep() const
{
    const qint64 span = mMaximum > mMinimum ? mMaximum - mMinimum : mMinimum - mMaximum;
    // Whole steps only: 0 to 255 with a step of 2 gives 25 and then 24. A short range such as 0 to
    // 5 would give 0, so one step is the least.
    return std::max<qint64>(mStep, span / 10 / mStep * mStep);
}

qint64 HudSliderBase::onStep(qint64 v) const
{
    const qint64 low = std::min(mMinimum, mMaximum);
    const qint64 high = std::max(mMinimum, mMaximum);
    v = std::clamp(v, low, high);
    if (mStep <= 1)
        return v;
    // From 3 to 10 with a step of 2, 6 lies halfway and goes up to 7; 10 would round up to 11,
    // past the end, and falls back to 9.
    const qint64 steps = (v - low) / mStep + (2 * ((v - low) % mStep) >= mStep ? 1 : 0);
    qint64 on = low + steps * mStep;
    if (on > high)
        on -= mStep;
    return on;
}

qint64 HudSliderBase::valueAt(int x) const
{
    const double span = double(mMaximum) - double(mMinimum);
    if (width() <= 0)
        return mMinimum;
    return qint64(std::lround(double(mMinimum) + double(x) * span / width()));
}

void HudSliderBase::stepTo(qint64 v)
{
    // Never out of the range, whichever way it runs; on its steps.
    v = onStep(v);
    if (v == mvalue)
        return;
    mvalue = v;
    Knobx = knobForValue();
    update();
    const float reported = float(mvalue);
    emit valueChanged(reported);
    lastValue = reported;
}

void HudSliderBase::clickStep(int x)
{
    // With 50 in 0 to 100 at width 342 the knob is at 171 and a page is 10. A click at 34 aims at
    // 10 but stops at 40; one at 160 reaches 47; one at 170 still moves a step, to 49, though the
    // number there rounds to 50. A click exactly on the knob changes nothing.
    const qint64 target = valueAt(x);
    if (float(x) < Knobx)
        stepTo(std::max(mvalue - pageStep(), std::min(target, mvalue - mStep)));
    else if (float(x) > Knobx)
        stepTo(std::min(mvalue + pageStep(), std::max(target, mvalue + mStep)));
}

void HudSliderBase::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        stepTo(mvalue - mStep);
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        stepTo(mvalue + mStep);
        break;
    case Qt::Key_PageDown:
        stepTo(mvalue - pageStep());
        break;
    case Qt::Key_PageUp:
        stepTo(mvalue + pageStep());
        break;
    case Qt::Key_Home:
        stepTo(std::min(mMinimum, mMaximum));
        break;
    case Qt::Key_End:
        stepTo(std::max(mMinimum, mMaximum));
        break;
    default:
        // QWidget leaves the key unaccepted, so that Escape, for one, goes on to the parent
        // window.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void HudSliderBase::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    m_wheelAngle += delta.y() != 0 ? delta.y() : delta.x();
    // 120 units are one notch. Finer turns add up: three of 50 make 150, one step with 30 left
    // over. The division cuts towards zero, so turning back works the same way.
    const int notches = m_wheelAngle / 120;
    m_wheelAngle -= notches * 120;
    if (notches != 0)
        stepTo(mvalue + notches * mStep);
    event->accept();
}

QString HudSliderBase::numberText(double shown)
{
    if (!std::isfinite(shown))
        return QString();
    if (shown == 0)
        shown = 0; // no "-0"
    return QString::number(shown, 'g', 7);
}

void HudSliderBase::showEvent(QShowEvent* event)
{
    if (!m_opened)
        open();
    QWidget::showEvent(event);
}

void HudSliderBase::mousePressEvent(QMouseEvent* event)
{
    // Every press is taken, so that the drags and the release come here; it
    // gives the slider the keys.
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

// ---------------------------------------------------------------- SliderHUD

SliderHUD::SliderHUD(QWidget* parent) : HudSliderBase(parent)
{
    resize(342, 28);
}

void SliderHUD::open()
{
    m_opened = true;
    // With -1 here the first drag reports even when it lands on 0. A divisor set before opening is
    // replaced below; handlers of Open run last and can set it.
    lastValue = -1;
    DisplayDeler = 1;
    Knobx = knobForValue();
    emit Open();
}

void SliderHUD::changeValueNow()
{
    Knobx = x1 >= 0 ? float(x1) : 0.0f;
    if (Knobx > float(width()))
        Knobx = float(width());
    UpdateValue();
    isDragged = true;
}

void SliderHUD::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() == Qt::NoButton)
        return;
    x1 = eventX(event);
    if (isDragged) {
        changeValueNow();
        return;
    }
    // The value starts to follow the pointer a moment after the press has
    // begun to move, so that a click with a slight move stays a click.
    const quint64 generation = m_dragGeneration;
    // Each move before the drag starts queues its own timer. The first to fire begins the drag
    // with the newest x1; a release raises m_dragGeneration, so timers from an earlier press find
    // another number and do nothing.
    QTimer::singleShot(DragDelayMs, this, [this, generation] {
        if (generation == m_dragGeneration)
            changeValueNow();
    });
}

void SliderHUD::mouseReleaseEvent(QMouseEvent* event)
{
    // Delayed drag starts still waiting belong to this press only.
    cancelPendingDrags();
    if (isDragged) {
        isDragged = false;
        return;
    }
    clickStep(eventX(event));
}

QString SliderHUD::valueText() const
{
    // The name "Off" stands for the value; a divisor of 0 shows it undivided.
    if (mSliderName.compare(QStringLiteral("off"), Qt::CaseInsensitive) == 0)
        return QString();
    return numberText(double(mvalue) / double(DisplayDeler != 0 ? DisplayDeler : 1));
}

void SliderHUD::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int h = height();
    if (Knobx > 0) {
        // A value just above the minimum keeps a visible bar: 1 in 0 to 1000 at width 342 is 0.342
        // pixels and is drawn as 1.
        if (Knobx < 1)
            Knobx = 1;
        p.fillRect(QRectF(0, 0, Knobx, h - 1), isEnabled() ? SliderTrackColor : disabledBar);
    }
    drawTexts(p, this, valueText(), mSliderName, h * 0.5 + 4);
    drawFrame(p, this);
}

// ---------------------------------------------------------- SliderHUDCenter

SliderHUDCenter::SliderHUDCenter(QWidget* parent) : HudSliderBase(parent)
{
    resize(342, 22);
}

void SliderHUDCenter::open()
{
    m_opened = true;
    lastValue = -1;
    Knobx = float(width() * 0.5);
    emit Open();
}

void SliderHUDCenter::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() == Qt::NoButton)
        return;
    const int x = eventX(event);
    Knobx = x >= 0 ? float(x) : 0.0f;
    if (Knobx > float(width()))
        Knobx = float(width());
    UpdateValue();
    isDragged = true;
}

void SliderHUDCenter::mouseReleaseEvent(QMouseEvent* event)
{
    if (isDragged) {
        isDragged = false;
        return;
    }
    clickStep(eventX(event));
}

QString SliderHUDCenter::valueText() const
{
    const double divisor = displayDeler != 0 ? double(displayDeler) : 1.0;
    // In 0 to 200 with a divisor of 100, 150 reads 0.5 and 50 reads -0.5.
    return numberText((double(mvalue) - double(mMaximum) * 0.5) / divisor);
}

void SliderHUDCenter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width();
    const int h = height();
    const int c = int(w * 0.5);
    const QColor bar = isEnabled() ? centreBar : disabledBar;
    if (Knobx > float(c))
        p.fillRect(QRectF(c, 0, Knobx - float(c), h - 1), bar);
    // The left bar runs one pixel past c, under the middle line drawn next; a knob less than a
    // pixel left of c shows no bar.
    if (Knobx < float(c - 1))
        p.fillRect(QRectF(Knobx, 0, float(c) - Knobx + 1, h - 1), bar);
    p.setPen(middleLine);
    p.drawLine(QPointF(w * 0.5, 0), QPointF(w * 0.5, h - 1));
    drawTexts(p, this, valueText(), mSliderName, h * 0.5 + 3);
    drawFrame(p, this);
}

} // namespace kestrova
