/*
 * Drives a TimeSelector through its setters, steps, keys and arrow buttons, and reads the result
 * back from the text of its four fields. A step shows in the fields at once, while curDate() and
 * Frame() keep their old values until a deferred update takes the fields over, rewrites them with
 * two digits and emits Changed. Table tests call updateData() themselves to get past that delay;
 * the tests that count Changed wait for the timer. The source of the frame maximum is static, so
 * one lambda set by the fixture serves the selectors that individual tests create as well.
 */
#include "controls/time_selector.h"

#include "gui_helpers.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

using namespace kestrova;
using namespace kestrova::test;

namespace {

class TimeSelectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lambda reads maxFPS when it is called, so a test can change the maximum midway by
        // assigning the member.
        TimeSelector::setMaxFramesSource([this] { return maxFPS; });
        QObject::connect(&selector, &TimeSelector::Changed, [this] { ++changed; });
    }
    // The static source outlives the fixture, and its lambda holds this; left in place, it would
    // point to a destroyed object once the test ends.
    void TearDown() override { TimeSelector::setMaxFramesSource({}); }

    QString shown() const { return shownOf(selector); }
    // "hh:mm:ss.ff" as the four fields show it.
    static QString shownOf(const TimeSelector& s)
    {
        return s.Hours()->text() + ':' + s.Minutes()->text() + ':' + s.Seconds()->text() + '.' + s.Frames()->text();
    }
    // Finds the timer by its object name; a renamed timer gives null here, and the callers
    // dereference the result unchecked.
    QTimer* pending() const { return selector.findChild<QTimer*>(QStringLiteral("delayedUpdate")); }

    qint64 maxFPS = 24;
    TimeSelector selector;
    int changed = 0;
};

} // namespace

TEST_F(TimeSelectorTest, StepsAndWraps)
{
    struct Case {
        const char* what;
        ClockTime start;
        qint64 frame;
        // Fields count from the left: 1 hours, 2 minutes, 3 seconds, 4 frames; 0 means none is
        // selected.
        qint64 box;
        int steps; // + up, - down
        // A stepped field has two digits at once, while numbers written by setCurDate() have no
        // leading zero until the update: 1:2:3 stepped ten minutes up reads 1:12:3.00, then
        // 01:12:03.00.
        const char* atOnce;
        const char* afterUpdate;
    };
    // Here a field turns over without carrying: 3:59:00 plus a minute gives 3:00:00. The hours may
    // reach 24, as 24:10:05 is below the default maximum 24:59:59; one more step would be
    // 25:10:05, so the field falls to that maximum's clock hour, 00. The frame maximum itself is
    // allowed: 23 goes to 24, and 24 goes to 00.
    const Case cases[] = {
        {"seconds 59 up", ClockTime::fromHMS(0, 0, 59), 0, 3, 1, "00:00:00.00", "00:00:00.00"},
        {"seconds 00 down within the limits", ClockTime::fromHMS(0, 1, 0), 0, 3, -1, "00:1:59.00", "00:01:59.00"},
        {"seconds down below the minimum", ClockTime(0), 0, 3, -1, "00:00:00.00", "00:00:00.00"},
        {"minutes 59 up leave the hours", ClockTime::fromHMS(3, 59, 0), 0, 2, 1, "3:00:0.00", "03:00:00.00"},
        {"hours 23 up to 24, then the clock hour", ClockTime::fromHMS(23, 10, 5), 0, 1, 1, "24:10:5.00", "00:10:05.00"},
        {"hours 24 up past the maximum", ClockTime::fromHMS(23, 10, 5), 0, 1, 2, "00:10:5.00", "00:10:05.00"},
        {"hours 00 down below the minimum", ClockTime::fromHMS(0, 0, 0), 0, 1, -1, "00:00:00.00", "00:00:00.00"},
        {"frames up to the maximum", ClockTime(0), 23, 4, 1, "00:00:00.24", "00:00:00.24"},
        {"frames past the maximum", ClockTime(0), 24, 4, 1, "00:00:00.00", "00:00:00.00"},
        {"frames below 00", ClockTime(0), 0, 4, -1, "00:00:00.00", "00:00:00.00"},
        {"no field selected", ClockTime::fromHMS(1, 2, 3), 5, 0, 3, "1:2:3.05", "01:02:03.05"},
        {"ten steps at once", ClockTime::fromHMS(1, 2, 3), 0, 2, 10, "1:12:3.00", "01:12:03.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TimeSelector s;
        s.setCurDate(c.start);
        s.setFrame(c.frame);
        // Set directly, which selects the field without a visible window or keyboard focus.
        s.SelectedBox = c.box;
        for (int i = 0; i < std::abs(c.steps); ++i)
            c.steps > 0 ? s.NotchUp() : s.NotchDown();
        const auto text = [&s] { return shownOf(s).toStdString(); };
        EXPECT_EQ(text(), c.atOnce);
        EXPECT_EQ(s.curDate(), c.start); // until the deferred update
        s.updateData();
        EXPECT_EQ(text(), c.afterUpdate);
    }
}

// Stepped as a clock, a field moves the whole time by its unit within the
// exclusive limits, and what the container writes is kept as written.
TEST_F(TimeSelectorTest, SteppedAsAClock)
{
    // Steps that would cross a limit stop at the nearest time let through: 00:59:30 plus a minute
    // would be 01:00:30, so it ends at 01:00:00. Frames still turn over on their own: with a
    // maximum of 24, step 24 shows 24, step 25 shows 00 and step 30 shows 05, with no carry into
    // the seconds.
    struct Case {
        const char* what;
        ClockTime start;
        qint64 box;
        int steps; // + up, - down
        // A step of hours, minutes or seconds rewrites the whole time with two digits, so most
        // rows need no second text. A frame step leaves the other fields as setCurDate() wrote
        // them, hence 0:0:3.05.
        const char* atOnce;
        const char* afterUpdate = nullptr; // as at once where null
    };
    // Limits -1 and 01:00:01: the times 00:00:00 to 01:00:00 are let through.
    const Case cases[] = {
        {"a second below a whole minute borrows", ClockTime::fromHMS(0, 1, 0), 3, -1, "00:00:59.00"},
        {"twenty seconds back from the minute", ClockTime::fromHMS(0, 1, 0), 3, -20, "00:00:40.00"},
        {"a second past 59 carries", ClockTime::fromHMS(0, 0, 59), 3, 1, "00:01:00.00"},
        {"minutes carry into the hours", ClockTime::fromHMS(0, 59, 0), 2, 1, "01:00:00.00"},
        {"a minute past the maximum stops at its last second", ClockTime::fromHMS(0, 59, 30), 2, 1, "01:00:00.00"},
        {"an hour below the minimum stops at its first second", ClockTime::fromHMS(0, 30, 0), 1, -1, "00:00:00.00"},
        {"seconds below 0 stop at 0", ClockTime::fromHMS(0, 0, 3), 3, -5, "00:00:00.00"},
        {"frames keep their own rule", ClockTime::fromHMS(0, 0, 3), 4, 30, "0:0:3.05", "00:00:03.05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TimeSelector s;
        s.setSteppedAsClock(true);
        // Limits are exclusive, so a minimum of 0 would shut out 00:00:00 itself.
        s.setMinDate(ClockTime(-1));
        s.setMaxDate(ClockTime::fromHMS(1, 0, 1));
        s.setCurDate(c.start);
        s.SelectedBox = c.box;
        for (int i = 0; i < std::abs(c.steps); ++i)
            c.steps > 0 ? s.NotchUp() : s.NotchDown();
        const auto text = [&s] { return shownOf(s).toStdString(); };
        EXPECT_EQ(text(), c.atOnce);
        s.updateData();
        EXPECT_EQ(text(), c.afterUpdate ? c.afterUpdate : c.atOnce);
    }

    // The container's own writes are not held to the limits.
    TimeSelector s;
    s.setSteppedAsClock(true);
    s.setMaxDate(ClockTime::fromHMS(0, 1, 0));
    s.setCurDate(ClockTime::fromHMS(0, 2, 30));
    s.updateData();
    EXPECT_EQ(s.curDate(), ClockTime::fromHMS(0, 2, 30));
}

TEST_F(TimeSelectorTest, OneChangeAfterQuickSteps)
{
    // Stepping with no field selected changes nothing and schedules nothing.
    selector.NotchUp();
    EXPECT_FALSE(pending()->isActive());

    // Ten seconds on from 50 reach 60, which turns to 00 and leaves the minute at 1, so the time
    // finally reported is 50 seconds earlier than the start.
    selector.setCurDate(ClockTime::fromHMS(0, 1, 50));
    selector.SelectedBox = 3;
    for (int i = 0; i < 10; ++i)
        selector.NotchUp();
    EXPECT_EQ(shown(), QStringLiteral("00:1:00.00")); // 60 wrapped to 00 at once
    EXPECT_EQ(changed, 0);
    ASSERT_TRUE(pending()->isActive());
    EXPECT_TRUE(pending()->isSingleShot());
    EXPECT_EQ(pending()->interval(), 500);

    // The timer fires from the event loop, so nothing is reported until the test waits here.
    ASSERT_TRUE(waitUntil([this] { return changed > 0; }));
    EXPECT_EQ(changed, 1);
    EXPECT_FALSE(pending()->isActive());
    EXPECT_EQ(shown(), QStringLiteral("00:01:00.00"));
    EXPECT_EQ(selector.curDate(), ClockTime::fromHMS(0, 1, 0));
}

// The steps build on each other: limits, frame and field texts carry over from one block to the
// next.
TEST_F(TimeSelectorTest, ContainerWrites)
{
    // Opening: default limits and 00 everywhere.
    EXPECT_EQ(selector.minDate(), ClockTime(0));
    EXPECT_EQ(selector.maxDate(), ClockTime::fromHMS(24, 59, 59));
    EXPECT_EQ(shown(), QStringLiteral("00:00:00.00"));

    selector.setCurDate(ClockTime::fromHMS(5, 7, 9));
    EXPECT_EQ(shown(), QStringLiteral("5:7:9.00"));
    selector.updateData();
    EXPECT_EQ(shown(), QStringLiteral("05:07:09.00"));

    selector.setFrame(7);
    EXPECT_EQ(selector.Frames()->text(), QStringLiteral("07"));
    selector.SelectedBox = 4;
    selector.NotchUp();
    EXPECT_EQ(selector.Frames()->text(), QStringLiteral("08"));
    // The step to 08 is in the field alone; no update has run, so the 08 still shows in the later
    // texts while the stored frame is 7.
    EXPECT_EQ(selector.Frame(), 7);

    // A written time outside the limits reads back as written, while each
    // field whose rule found it outside shows the limit's part.
    selector.setMinDate(ClockTime::fromHMS(1, 0, 0));
    selector.setCurDate(ClockTime::fromHMS(0, 30, 0));
    EXPECT_EQ(selector.curDate(), ClockTime::fromHMS(0, 30, 0));
    EXPECT_EQ(shown(), QStringLiteral("01:30:0.08"));

    // A time equal to a limit counts as outside it.
    selector.setMinDate(ClockTime(0));
    selector.setMaxDate(ClockTime::fromHMS(2, 15, 40));
    selector.setCurDate(ClockTime::fromHMS(2, 15, 40));
    // The two-digit 02 shows that the limit's part was put in; a time inside the limits would read
    // 2 here.
    EXPECT_EQ(shown(), QStringLiteral("02:15:40.08"));
    selector.SelectedBox = 3;
    selector.NotchUp(); // 41 is past the maximum: its second, 40
    EXPECT_EQ(selector.Seconds()->text(), QStringLiteral("40"));

    // With no frame maximum the frame field only holds 00.
    maxFPS = 0;
    selector.setFrame(1);
    EXPECT_EQ(selector.Frames()->text(), QStringLiteral("00"));
}

TEST_F(TimeSelectorTest, TimesBeyondOneDay)
{
    // Limits and times are plain seconds: a stop selector tied to a start
    // late in the day keeps working, and 24:xx:yy stays above 23:xx:yy.
    TimeSelector start;
    start.setCurDate(ClockTime::fromHMS(23, 58, 0));
    start.updateData();
    selector.setMinDate(start.curDate());
    selector.setCurDate(ClockTime::fromHMS(23, 59, 0));
    selector.SelectedBox = 1;
    selector.NotchUp();
    EXPECT_EQ(shown(), QStringLiteral("24:59:0.00")); // still below 24:59:59
    selector.updateData();
    // 89940 seconds: the hour past midnight is kept in the value, although hour() gives 0 for it.
    EXPECT_EQ(selector.curDate().totalSeconds(), 24 * 3600 + 59 * 60);
    // The clock hour 0 of the written time lies before the minimum, so the
    // hours field shows the minimum's hour.
    EXPECT_EQ(shown(), QStringLiteral("23:59:00.00"));
    EXPECT_GT(selector.curDate(), start.curDate());
    EXPECT_EQ(selector.curDate().hour(), 0);
    // Negative times wrap backwards, so -1 reads as 23:59:59 yet still compares below 0.
    EXPECT_EQ(ClockTime(-1).hour(), 23);
    EXPECT_EQ(ClockTime(-1).second(), 59);
}

TEST_F(TimeSelectorTest, FocusKeysAndArrows)
{
    QWidget window;
    TimeSelector* s = new TimeSelector(&window);
    int changes = 0;
    QObject::connect(s, &TimeSelector::Changed, [&] { ++changes; });
    window.show();
    // The fields receive focus only in an active window, and SelectedBox follows the focus.
    QApplication::setActiveWindow(&window);
    s->setCurDate(ClockTime::fromHMS(1, 2, 3));

    s->Minutes()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return s->SelectedBox == 2; }));
    EXPECT_EQ(s->Minutes()->palette().color(QPalette::Text), TimeSelector::selectedFieldColor);
    EXPECT_EQ(s->Hours()->palette().color(QPalette::Text), TimeSelector::unselectedFieldColor);
    EXPECT_EQ(s->Frames()->palette().color(QPalette::Text), TimeSelector::unselectedFieldColor);
    EXPECT_EQ(s->Hours()->text(), QStringLiteral("01")); // focus rewrites the fields

    typeKey(s->Minutes(), Qt::Key_5, QStringLiteral("5")); // typing changes nothing
    EXPECT_EQ(s->Minutes()->text(), QStringLiteral("02"));
    typeKey(s->Minutes(), Qt::Key_Up);
    EXPECT_EQ(s->Minutes()->text(), QStringLiteral("03"));
    typeKey(s->Minutes(), Qt::Key_Right);
    ASSERT_TRUE(waitUntil([&] { return s->SelectedBox == 3; }));
    typeKey(s->Seconds(), Qt::Key_Down);
    EXPECT_EQ(s->Seconds()->text(), QStringLiteral("02"));
    typeKey(s->Seconds(), Qt::Key_Left);
    // Sent straight to the minutes field, so it need not wait for the focus to arrive there from
    // the seconds.
    typeKey(s->Minutes(), Qt::Key_Left);
    ASSERT_TRUE(waitUntil([&] { return s->SelectedBox == 1; }));
    typeKey(s->Hours(), Qt::Key_Left); // no field left of the hours
    EXPECT_EQ(s->SelectedBox, 1);

    // The arrows take no focus and step the field selected last.
    s->arrows()->upButton()->click();
    EXPECT_EQ(s->Hours()->text(), QStringLiteral("02"));
    EXPECT_EQ(s->arrows()->upButton()->focusPolicy(), Qt::NoFocus);
    // Minutes, seconds and hours have each been stepped by now; the single Changed below requires
    // all three steps to come before the deferred update runs.
    EXPECT_EQ(changes, 0);
    ASSERT_TRUE(waitUntil([&] { return changes > 0; }));
    EXPECT_EQ(changes, 1);
    // From 1:02:03: an hour up, a minute up and a second down.
    EXPECT_EQ(s->curDate(), ClockTime::fromHMS(2, 3, 2));
}

TEST_F(TimeSelectorTest, Form)
{
    EXPECT_EQ(selector.size(), QSize(146, 32));
    struct Child {
        QWidget* w;
        QRect geometry;
    };
    // Neighbours overlap on purpose of the layout: the hours field covers x 0 to 31 and its colon
    // starts at 29. The arrows end at 133 + 13 = 146, the full width.
    const Child children[] = {
        {selector.Hours(), QRect(0, 0, 32, 32)},    {selector.hoursColon(), QRect(29, -5, 8, 38)},
        {selector.Minutes(), QRect(35, 0, 32, 32)}, {selector.minutesColon(), QRect(64, -5, 8, 38)},
        {selector.Seconds(), QRect(69, 0, 32, 32)}, {selector.Frames(), QRect(100, 4, 28, 28)},
        {selector.arrows(), QRect(133, 4, 13, 23)},
    };
    for (const Child& c : children)
        EXPECT_EQ(c.w->geometry(), c.geometry) << c.w->metaObject()->className();
    EXPECT_TRUE(selector.Hours()->isReadOnly());
    // These are the colours before any field has had the focus.
    EXPECT_EQ(selector.Hours()->palette().color(QPalette::Text), QColor(Qt::black));
    EXPECT_EQ(selector.Frames()->palette().color(QPalette::Text), QColor(0, 0, 0xFF));
    EXPECT_EQ(selector.hoursColon()->text(), QStringLiteral(":"));
}
