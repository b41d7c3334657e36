/*
 * Checks three small pieces without showing a window: which mouse events a Canvas hands to its
 * callbacks, how a ModeTimer reports mode and period, and how Anchors moves and stretches child
 * widgets. Mouse input is built by hand and sent straight to the widget. The anchor tests follow
 * one order: place the children, lock them, resize the container, call apply(), then compare
 * geometry. The resize alone is not relied on to move a child.
 */
#include "controls/anchors.h"
#include "controls/canvas.h"
#include "ui/main/mode_timer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

using namespace kestrova;

namespace {

// sendEvent delivers synchronously, so the callbacks have run by the time this returns. It also
// skips hit-testing, which lets a point outside the widget reach it.
void press(QWidget& w, QEvent::Type type, QPoint at)
{
    // The buttons still held are none on a release but the left one otherwise, as Qt reports them
    // for real input.
    QMouseEvent event(type, QPointF(at), QPointF(w.mapToGlobal(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

} // namespace

TEST(CanvasTest, ReleaseFollowsOnlyAPressThatWasTaken)
{
    Canvas canvas;
    canvas.resize(40, 40);
    QList<QPoint> ups;
    bool take = false;
    // Captures by reference, so changing take later changes the answer to the next press.
    canvas.onMouseDown = [&](int, int) { return take; };
    canvas.onMouseUp = [&](int x, int y) { ups << QPoint(x, y); };
    press(canvas, QEvent::MouseButtonPress, {5, 6});
    press(canvas, QEvent::MouseButtonRelease, {7, 8});
    EXPECT_TRUE(ups.isEmpty());
    take = true;
    press(canvas, QEvent::MouseButtonPress, {5, 6});
    press(canvas, QEvent::MouseButtonRelease, {70, 8}); // released outside: still delivered
    ASSERT_EQ(ups.size(), 1);
    EXPECT_EQ(ups.first(), QPoint(70, 8));
    EXPECT_EQ(canvas.focusPolicy(), Qt::NoFocus);
}

TEST(ModeTimerTest, ModesAndPeriod)
{
    ModeTimer timer(nullptr, 1000);
    EXPECT_EQ(timer.mode(), ModeTimer::ModeOff);
    timer.setMode(ModeTimer::ModeSingle);
    EXPECT_EQ(timer.mode(), ModeTimer::ModeSingle);
    timer.setMode(ModeTimer::ModeMultiple);
    EXPECT_EQ(timer.mode(), ModeTimer::ModeMultiple);
    // A new period must leave the running mode alone.
    timer.setPeriod(10);
    EXPECT_EQ(timer.mode(), ModeTimer::ModeMultiple);
    EXPECT_EQ(timer.period(), 10);
    timer.setMode(ModeTimer::ModeOff);
    EXPECT_EQ(timer.mode(), ModeTimer::ModeOff);
}

TEST(AnchorsTest, EdgeLocksShareTheGrowthAndKeepGeometrySetFromCode)
{
    QWidget container;
    container.resize(200, 100);
    // Declared after the container so that they are destroyed first; a parent destroyed earlier
    // would try to delete these stack objects.
    QWidget left(&container), right(&container), both(&container), page(&container);
    left.setGeometry(10, 10, 20, 20);
    right.setGeometry(150, 10, 20, 20);
    both.setGeometry(10, 50, 180, 40);
    Anchors anchors;
    anchors.lock(&left, Anchors::Left | Anchors::Top);
    anchors.lock(&right, Anchors::Top | Anchors::Right);
    anchors.lock(&both, Anchors::Left | Anchors::Top | Anchors::Right | Anchors::Bottom);
    // Grows by 60 x 30: the right-locked child moves from x 150 to 210, and the one locked on all
    // edges stretches from 180 x 40 to 240 x 70.
    container.resize(260, 130);
    anchors.apply();
    EXPECT_EQ(left.geometry(), QRect(10, 10, 20, 20));
    EXPECT_EQ(right.geometry(), QRect(210, 10, 20, 20));
    EXPECT_EQ(both.geometry(), QRect(10, 50, 240, 70));
    // Moved by code, then the container grows again: the move is kept.
    both.setGeometry(30, 50, 220, 70);
    // Only the width grows, by 40, so 220 becomes 260 from the new x of 30.
    container.resize(300, 130);
    anchors.apply();
    EXPECT_EQ(both.geometry(), QRect(30, 50, 260, 70));
    anchors.apply(); // nothing grew since
    EXPECT_EQ(both.geometry(), QRect(30, 50, 260, 70));
}

// A control made after its container grew, given where it lies at the
// container's first size, ends where one locked from the start lies, and
// so it does when the growth reaches the locks only afterwards.
TEST(AnchorsTest, AControlLockedLateLiesAsOneLockedFromTheStart)
{
    for (const bool grownBeforeTheLateLock : {true, false}) {
        SCOPED_TRACE(grownBeforeTheLateLock ? "growth handed on before" : "growth handed on after");
        QWidget container;
        container.resize(200, 100);
        QWidget early(&container);
        early.setGeometry(150, 10, 20, 60);
        Anchors anchors;
        anchors.lock(&early, Anchors::Top | Anchors::Right | Anchors::Bottom);
        container.resize(260, 130);
        if (grownBeforeTheLateLock)
            anchors.apply();
        QWidget late(&container);
        late.setGeometry(150, 10, 20, 60);
        // The last argument is the container size the geometry was meant for, not the current 260
        // x 130. In both passes the 60 must be added exactly once, giving x 210.
        anchors.lockPlacedFor(&late, Anchors::Top | Anchors::Right | Anchors::Bottom, QSize(200, 100));
        anchors.apply();
        EXPECT_EQ(early.geometry(), QRect(210, 10, 20, 90));
        EXPECT_EQ(late.geometry(), early.geometry());
        // Wider by 40 but lower by 20: x goes to 250 and the height shrinks from 90 to 70.
        container.resize(300, 110);
        anchors.apply();
        EXPECT_EQ(late.geometry(), QRect(250, 10, 20, 70));
        EXPECT_EQ(late.geometry(), early.geometry());
    }
}
