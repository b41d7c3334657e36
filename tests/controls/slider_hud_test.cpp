#include "app/theme.h"
#include "controls/slider_hud.h"

#include "gui_helpers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWheelEvent>

#include <algorithm>
#include <memory>
#include <vector>

using namespace kestrova;
using namespace kestrova::test;

namespace {

template <class Slider>
std::unique_ptr<Slider> makeSlider(qint64 min, qint64 max, qint64 value, int width, int height = 22)
{
    auto s = std::make_unique<Slider>();
    s->resize(width, height);
    s->setMinimum(min);
    s->setMaximum(max);
    s->setValue(value);
    s->open();
    return s;
}

// Every value the slider reported, read from value() as the windows do.
struct Reports {
    std::vector<qint64> values;
    template <class Slider>
    explicit Reports(Slider* s)
    {
        QObject::connect(s, &HudSliderBase::valueChanged, s, [this, s] { values.push_back(s->value()); });
    }
};

// Moves the pointer during a press with the delayed start already passed.
void dragNow(SliderHUD* s, int x)
{
    mouse(s, QEvent::MouseMove, x);
    if (!s->isDragged)
        s->changeValueNow(); // the delayed start of the drag
}

QColor pixel(const QImage& image, int x, int y)
{
    return QColor(image.pixel(x, y));
}

// The sliders paint with the theme's colours: the light ones unless a
// test asks for the dark ones.
class HudSlider : public ::testing::Test {
protected:
    void SetUp() override { setThemeValues(false); }
    void TearDown() override { resetThemeForTesting(); }
};
class HudSliderCenter : public HudSlider {};

} // namespace

TEST_F(HudSlider, KnobAndValueMapping)
{
    struct Case {
        qint64 min, max, value;
        int width;
        int dragTo;
        qint64 expected;
    };
    const Case cases[] = {
        {0, 100, 50, 245, 122, 49}, // 49.8 truncated
        {0, 100, 50, 245, 245, 100}, {0, 100, 50, 245, 400, 100}, {0, 100, 50, 245, 0, 0}, {0, 100, 50, 245, -30, 0},
        {-1, 64, 30, 200, 0, -1},    {-1, 64, 30, 200, 1, 0}, // -0.675 truncates toward zero
        {-1, 64, 30, 200, 200, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " drag to " << c.dragTo);
        auto s = makeSlider<SliderHUD>(c.min, c.max, c.value, c.width);
        mouse(s.get(), QEvent::MouseButtonPress, 100);
        dragNow(s.get(), c.dragTo);
        EXPECT_EQ(s->value(), c.expected);
        EXPECT_FLOAT_EQ(s->Knobx, float(std::clamp(c.dragTo, 0, c.width)));
        mouse(s.get(), QEvent::MouseButtonRelease, c.dragTo);
        EXPECT_FALSE(s->isDragged);
        EXPECT_EQ(s->value(), c.expected); // the release after a drag makes no step
    }

    auto half = makeSlider<SliderHUD>(0, 100, 50, 245);
    EXPECT_FLOAT_EQ(half->Knobx, 122.5f);
    auto off = makeSlider<SliderHUD>(-1, 64, -1, 200);
    EXPECT_FLOAT_EQ(off->Knobx, 0.0f);

    // A knob of a fraction of a pixel is drawn as a bar one pixel wide.
    auto tiny = makeSlider<SliderHUD>(999, 2000, 1000, 261);
    EXPECT_NEAR(tiny->Knobx, 261.0 / 1001.0, 1e-5);
    const QImage image = render(tiny.get());
    EXPECT_FLOAT_EQ(tiny->Knobx, 1.0f);
    auto none = makeSlider<SliderHUD>(999, 2000, 999, 261);
    const QImage noBar = render(none.get());
    EXPECT_FLOAT_EQ(none->Knobx, 0.0f);
    EXPECT_NE(pixel(image, 0, 10), pixel(noBar, 0, 10)); // the bar under the frame
    EXPECT_EQ(pixel(image, 1, 10), QColor(Qt::white));
}

TEST_F(HudSlider, ClickMovesAPageTowardsThePointerNeverPastIt)
{
    // A click moves by a page (a tenth of the range), it never jumps to
    // the pointer from afar.
    auto s = makeSlider<SliderHUD>(0, 100, 50, 245);
    Reports r(s.get());
    click(s.get(), 10);
    EXPECT_EQ(s->value(), 40);
    EXPECT_NEAR(s->Knobx, 98.0, 1e-4);
    EXPECT_EQ(r.values, (std::vector<qint64>{40}));

    auto t = makeSlider<SliderHUD>(0, 100, 50, 245);
    Reports rt(t.get());
    click(t.get(), 200);
    EXPECT_EQ(t->value(), 60);
    EXPECT_NEAR(t->Knobx, 147.0, 1e-4);
    // After the step a drag back to the position of 50 reports 50.
    mouse(t.get(), QEvent::MouseButtonPress, 123);
    dragNow(t.get(), 123);
    EXPECT_EQ(rt.values, (std::vector<qint64>{60, 50}));

    // Near the knob: to the number under the pointer, and at least one.
    auto n = makeSlider<SliderHUD>(0, 100, 50, 200);
    click(n.get(), 110);
    EXPECT_EQ(n->value(), 55);
    click(n.get(), 111);
    EXPECT_EQ(n->value(), 56);

    // A click exactly on the knob changes nothing and reports nothing.
    auto u = makeSlider<SliderHUD>(0, 100, 50, 200);
    Reports ru(u.get());
    click(u.get(), 100);
    EXPECT_EQ(u->value(), 50);
    EXPECT_TRUE(ru.values.empty());

    // Released beyond the end of the range, the step stays in the range.
    auto v = makeSlider<SliderHUD>(0, 100, 100, 200);
    click(v.get(), 250);
    EXPECT_EQ(v->value(), 100);
}

TEST_F(HudSlider, DragReportsEachNewWholeNumber)
{
    auto s = makeSlider<SliderHUD>(0, 100, 50, 200);
    s->setValue(50); // as a loader does
    Reports r(s.get());
    mouse(s.get(), QEvent::MouseButtonPress, 100);
    dragNow(s.get(), 100); // 50, reported last
    dragNow(s.get(), 101); // 50.5 -> 50, same step
    dragNow(s.get(), 102); // 51
    dragNow(s.get(), 103); // 51.5 -> 51
    dragNow(s.get(), 110); // 55
    mouse(s.get(), QEvent::MouseButtonRelease, 110);
    EXPECT_EQ(r.values, (std::vector<qint64>{51, 55}));

    // Right after opening the last report counts as -1: a first drag to -1
    // is not reported, any other first value is.
    auto crf = makeSlider<SliderHUD>(-1, 64, -1, 200);
    crf->open();
    Reports rc(crf.get());
    mouse(crf.get(), QEvent::MouseButtonPress, 0);
    dragNow(crf.get(), 0);
    EXPECT_TRUE(rc.values.empty());
    dragNow(crf.get(), 100);
    EXPECT_EQ(rc.values, (std::vector<qint64>{31}));
}

TEST_F(HudSlider, DelayedDragStart)
{
    // A drag released before the delay has passed is a click towards the
    // release point, and the delayed start that was waiting never comes.
    auto s = makeSlider<SliderHUD>(0, 100, 50, 200);
    Reports r(s.get());
    mouse(s.get(), QEvent::MouseButtonPress, 100);
    mouse(s.get(), QEvent::MouseMove, 150);
    mouse(s.get(), QEvent::MouseMove, 180);
    EXPECT_FALSE(s->isDragged);
    EXPECT_EQ(s->value(), 50);
    mouse(s.get(), QEvent::MouseButtonRelease, 180);
    EXPECT_EQ(r.values, (std::vector<qint64>{60}));
    runEventsFor(SliderHUD::DragDelayMs + 200);
    EXPECT_EQ(r.values, (std::vector<qint64>{60}));
    EXPECT_FALSE(s->isDragged);

    // Held long enough, the value follows the pointer.
    mouse(s.get(), QEvent::MouseButtonPress, 100);
    mouse(s.get(), QEvent::MouseMove, 160);
    ASSERT_TRUE(waitUntil([&] { return s->isDragged; }));
    EXPECT_EQ(s->value(), 80);
    mouse(s.get(), QEvent::MouseMove, 40); // now applied at once
    EXPECT_EQ(s->value(), 20);
    mouse(s.get(), QEvent::MouseButtonRelease, 40);

    // A release ends every delayed start of its press, so the next click
    // is a click again.
    mouse(s.get(), QEvent::MouseButtonPress, 40);
    mouse(s.get(), QEvent::MouseMove, 41);
    s->changeValueNow();
    mouse(s.get(), QEvent::MouseMove, 42);
    mouse(s.get(), QEvent::MouseButtonRelease, 42);
    runEventsFor(SliderHUD::DragDelayMs + 200);
    EXPECT_FALSE(s->isDragged);
    const qint64 before = s->value();
    click(s.get(), 190);
    EXPECT_EQ(s->value(), before + 10);
}

TEST_F(HudSlider, ShownText)
{
    struct Case {
        qint64 value;
        qint64 deler;
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {35, 100, "", "0.35"}, {160, -10, "", "-16"}, {98, 1000, "", "0.098"}, {50, 1, "", "50"}, {0, -10, "", "0"},
        {0, 0, "", "0"},       {7, 1, "Off", ""},     {7, 1, "off", ""},       {7, 1, "OFF", ""}, {7, 1, "Offset", "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto s = makeSlider<SliderHUD>(-1000, 1000, c.value, 245);
        s->DisplayDeler = c.deler;
        s->setSliderName(QString::fromLatin1(c.name));
        EXPECT_EQ(s->valueText().toStdString(), c.text);
    }
    // Opening sets the divisor to 1 whatever the form gave.
    SliderHUD s;
    s.DisplayDeler = 100;
    s.open();
    EXPECT_EQ(s.DisplayDeler, 1);
}

TEST_F(HudSlider, Colours)
{
    struct Case {
        bool enabled;
        bool dark;
        QColor bar;
        QColor text;
    };
    const Case cases[] = {
        {true, false, QColor(0xDD, 0xDD, 0xDD), QColor(0, 0, 0)},
        {true, true, QColor(0xCC, 0xCC, 0xCC), QColor(195, 195, 195)},
        {false, false, QColor(0x44, 0x44, 0x44), QColor(0x80, 0x80, 0x80)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "enabled " << c.enabled << " dark " << c.dark);
        setThemeValues(c.dark);
        auto s = makeSlider<SliderHUD>(0, 100, 50, 245);
        s->setEnabled(c.enabled);
        const QImage image = render(s.get());
        EXPECT_EQ(pixel(image, 60, 3), c.bar);
        EXPECT_EQ(pixel(image, 200, 3), QColor(Qt::white)); // the parent shows through
        const QColor frame(0xAA, 0xAA, 0xAA);
        EXPECT_TRUE(isLineOver(pixel(image, 100, 0), frame, c.bar));
        EXPECT_TRUE(isLineOver(pixel(image, 244, 10), frame, Qt::white));
        EXPECT_TRUE(isLineOver(pixel(image, 100, 20), frame, c.bar));
        EXPECT_EQ(pixel(image, 100, 21), QColor(Qt::white)); // bar and frame are H - 1 high
        // The value text "50" is drawn in the text colour left of x = W - 10.
        bool found = false;
        for (int x = 200; x < 235 && !found; ++x)
            for (int y = 4; y < 20 && !found; ++y)
                found = pixel(image, x, y) == c.text;
        EXPECT_TRUE(found);
    }
}

TEST_F(HudSliderCenter, MiddleReadsZero)
{
    struct Case {
        qint64 min, max, value, deler;
        const char* text;
    };
    const Case cases[] = {
        {0, 200, 100, 1, "0"},     {0, 200, 0, 1, "-100"}, {0, 200, 200, 1, "100"},
        {0, 400, 250, 100, "0.5"}, {1, 32, 1, 1, "-15"},   {1, 32, 32, 1, "16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto s = makeSlider<SliderHUDCenter>(c.min, c.max, c.value, 219);
        s->displayDeler = c.deler;
        s->setSliderName(QStringLiteral("off")); // no meaning here
        EXPECT_EQ(s->valueText().toStdString(), c.text);
    }
    SliderHUDCenter fresh;
    EXPECT_EQ(fresh.displayDeler, 1);
    EXPECT_EQ(fresh.size(), QSize(342, 22));
}

TEST_F(HudSliderCenter, BarGrowsFromTheMiddle)
{
    auto s = makeSlider<SliderHUDCenter>(0, 200, 180, 219);
    EXPECT_FLOAT_EQ(s->Knobx, 109.5f); // opening centres the knob whatever the value
    const QColor bar(0xDD, 0xDD, 0xDD);
    const QColor none(Qt::white);
    struct Case {
        float knob;
        int x;
        QColor expected;
    };
    const Case cases[] = {
        {100, 100, bar}, {100, 105, bar},  {100, 99, none},  {108, 104, none}, {108, 107, none}, {150, 120, bar},
        {150, 149, bar}, {150, 151, none}, {150, 105, none}, {0, 1, bar},      {0, 60, bar},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "knob " << c.knob << " x " << c.x);
        s->Knobx = c.knob;
        EXPECT_EQ(pixel(render(s.get()), c.x, 10), c.expected);
    }
    // The middle line and the frame; disabled, only the bar and texts change.
    s->Knobx = 150;
    s->setEnabled(false);
    const QImage image = render(s.get());
    EXPECT_EQ(pixel(image, 130, 10), QColor(0x44, 0x44, 0x44));
    EXPECT_TRUE(isLineOver(pixel(image, 100, 0), QColor(0xAA, 0xAA, 0xAA), Qt::white));
    const QColor middle =
        pixel(image, 109, 10) == QColor(0x88, 0x88, 0x88) ? pixel(image, 109, 10) : pixel(image, 110, 10);
    EXPECT_EQ(middle, QColor(0x88, 0x88, 0x88));
}

TEST_F(HudSliderCenter, DragAndClick)
{
    auto s = makeSlider<SliderHUDCenter>(0, 200, 100, 219);
    Reports r(s.get());
    mouse(s.get(), QEvent::MouseButtonPress, 50);
    mouse(s.get(), QEvent::MouseMove, -20); // applied at once
    EXPECT_TRUE(s->isDragged);
    EXPECT_FLOAT_EQ(s->Knobx, 0);
    EXPECT_EQ(s->value(), 0);
    mouse(s.get(), QEvent::MouseMove, 300);
    EXPECT_FLOAT_EQ(s->Knobx, 219);
    EXPECT_EQ(s->value(), 200);
    EXPECT_EQ(s->valueText(), QStringLiteral("100"));
    mouse(s.get(), QEvent::MouseButtonRelease, 300);
    EXPECT_FALSE(s->isDragged);
    EXPECT_EQ(r.values, (std::vector<qint64>{0, 200}));

    // Clicks move a page towards the pointer and report once each.
    auto c = makeSlider<SliderHUDCenter>(0, 200, 100, 219);
    c->setValue(100); // places the knob by the value: 109.5
    Reports rc(c.get());
    click(c.get(), 150);
    EXPECT_EQ(c->value(), 120);
    EXPECT_NEAR(c->Knobx, 131.4, 1e-3);
    mouse(c.get(), QEvent::MouseButtonPress, 110);
    mouse(c.get(), QEvent::MouseMove, 110); // the position of 100
    mouse(c.get(), QEvent::MouseButtonRelease, 110);
    click(c.get(), 10);
    EXPECT_EQ(rc.values, (std::vector<qint64>{120, 100, 80}));

    auto vp8 = makeSlider<SliderHUDCenter>(1, 32, 16, 245);
    vp8->setValue(16);
    click(vp8.get(), 200);
    EXPECT_EQ(vp8->value(), 19);
    EXPECT_NEAR(vp8->Knobx, 4410.0 / 31.0, 1e-3);
}

TEST_F(HudSlider, KeysAndTheWheelMoveItOnceItHasTheFocus)
{
    QWidget window;
    window.resize(300, 60);
    auto* s = new SliderHUD(&window);
    s->setGeometry(10, 10, 245, 22);
    s->setMinimum(0);
    s->setMaximum(100);
    s->setValue(50);
    s->open();
    auto* other = new SliderHUD(&window);
    other->setGeometry(10, 34, 245, 22);
    other->setMaximum(10);
    window.show();
    QApplication::setActiveWindow(&window);
    Reports r(s);
    // A click gives it the focus.
    click(s, 122);
    EXPECT_TRUE(s->hasFocus());
    s->setValue(50);
    r.values.clear();

    struct Key {
        int key;
        qint64 value;
    };
    const Key keys[] = {{Qt::Key_Right, 51},  {Qt::Key_Up, 52},       {Qt::Key_Left, 51}, {Qt::Key_Down, 50},
                        {Qt::Key_PageUp, 60}, {Qt::Key_PageDown, 50}, {Qt::Key_End, 100}, {Qt::Key_Right, 100},
                        {Qt::Key_Home, 0},    {Qt::Key_Left, 0}};
    for (const Key& k : keys) {
        typeKey(s, Qt::Key(k.key));
        EXPECT_EQ(s->value(), k.value) << k.key;
    }
    // Each change reported once; a key at an end reports nothing.
    EXPECT_EQ(r.values, (std::vector<qint64>{51, 52, 51, 50, 60, 50, 100, 0}));
    EXPECT_NEAR(s->Knobx, 0, 1e-4);

    // The wheel: a notch a step, half notches added up.
    const auto wheel = [&](int angle) {
        QWheelEvent event(QPointF(100, 10), s->mapToGlobal(QPointF(100, 10)), QPoint(), QPoint(0, angle), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(s, &event);
    };
    wheel(120);
    wheel(240);
    EXPECT_EQ(s->value(), 3);
    wheel(60);
    EXPECT_EQ(s->value(), 3);
    wheel(60);
    EXPECT_EQ(s->value(), 4);
    wheel(-120);
    EXPECT_EQ(s->value(), 3);

    // A click on the other gives it the keys.
    click(other, 200);
    EXPECT_TRUE(other->hasFocus());
    const qint64 clicked = other->value();
    typeKey(other, Qt::Key_PageUp);
    EXPECT_EQ(other->value(), clicked + 1);
    typeKey(other, Qt::Key_Home);
    EXPECT_EQ(other->value(), 0);
    EXPECT_EQ(s->value(), 3);
}

// With a step of 2 from 3 the user moves through the odd numbers only (a
// drag, a click, the keys, the wheel); setValue takes any number, as a load
// shows a stored value. A new range moves a value outside it to its end.
TEST_F(HudSlider, AStepOffersItsNumbersOnly)
{
    auto s = makeSlider<SliderHUD>(3, 23, 5, 200);
    s->setStep(2);
    Reports r(s.get());
    for (const int x : {30, 31, 44, 101, 199}) {
        mouse(s.get(), QEvent::MouseButtonPress, x);
        dragNow(s.get(), x);
        mouse(s.get(), QEvent::MouseButtonRelease, x);
    }
    // 30 and 31 are 6 and 6.1: the nearer odd number above; 44 is 7.4.
    EXPECT_EQ(r.values, (std::vector<qint64>{7, 13, 23}));
    r.values.clear();
    s->setFocus();
    for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Down, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_Right})
        typeKey(s.get(), key);
    EXPECT_EQ(r.values, (std::vector<qint64>{21, 19, 17, 3, 5}));
    click(s.get(), 199); // a page (a tenth of the range, in whole steps) towards the pointer
    EXPECT_EQ(s->value(), 7);
    QWheelEvent wheel(QPointF(10, 10), s->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(s.get(), &wheel);
    EXPECT_EQ(s->value(), 11); // two notches, a step each
    s->setValue(4);
    EXPECT_EQ(s->value(), 4);
    typeKey(s.get(), Qt::Key_Right);
    EXPECT_EQ(s->value(), 7); // from a number off the steps: the next one beyond
    r.values.clear();
    s->setRange(3, 9);
    EXPECT_EQ(s->value(), 7);
    EXPECT_TRUE(r.values.empty());
    s->setRange(0, 4);
    EXPECT_EQ(s->value(), 4);
    EXPECT_EQ(r.values, (std::vector<qint64>{4}));
}
