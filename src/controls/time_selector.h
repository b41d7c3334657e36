#pragma once

// A compact time entry: hours, minutes and seconds fields, a frame field and
// a small pair of arrows. The user selects a field (click, Tab, Left/Right)
// and steps it with Up/Down or the arrows; where the container lets it
// (setTakesTypedDigits), digits typed into a field give it its two digits,
// the next field taking the keys after the second, ":" or "." moving on and
// Return taking the time at once. Half a second after the last step or
// digit the control writes the normalised time back and raises Changed().
//
// Times are whole seconds counted from a midnight: 24:59:59 is 89999 and
// -1 lies on the day before. They hold no date and the control reads no
// clock, so limits set once stay right however long the control lives.

#include "records/record_types.h"

#include <QWidget>

#include <compare>
#include <functional>

class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;

namespace kestrova {

class ClockTime {
public:
    constexpr ClockTime() = default;
    constexpr explicit ClockTime(qint64 seconds) : m_seconds(seconds) {}
    static constexpr ClockTime fromHMS(qint64 h, qint64 m, qint64 s) { return ClockTime(h * 3600 + m * 60 + s); }

    constexpr qint64 totalSeconds() const { return m_seconds; }
    // The clock time of the point: hour 0-23, minute and second 0-59.
    constexpr int hour() const { return int(dayPart() / 3600); }
    constexpr int minute() const { return int(dayPart() / 60 % 60); }
    constexpr int second() const { return int(dayPart() % 60); }

    friend constexpr auto operator<=>(ClockTime, ClockTime) = default;

private:
    constexpr qint64 dayPart() const { return ((m_seconds % 86400) + 86400) % 86400; }
    qint64 m_seconds = 0;
};

// The small up/down arrow pair; it takes no focus.
class UpDownArrows : public QWidget {
    Q_OBJECT
public:
    explicit UpDownArrows(QWidget* parent = nullptr);
    QToolButton* upButton() const { return m_up; }
    QToolButton* downButton() const { return m_down; }

signals:
    void Up();
    void Down();

private:
    QToolButton* m_up;
    QToolButton* m_down;
};

class TimeSelector : public QWidget {
    Q_OBJECT
public:
    explicit TimeSelector(QWidget* parent = nullptr);

    // The value last written here (by the container or by updateData), not
    // recomputed from the fields. Writing puts the clock hour, minute and
    // second into the fields (each field's rule may replace its text by a
    // limit's part) and keeps the value.
    ClockTime curDate() const { return mcurDate; }
    void setCurDate(ClockTime time);

    // The number last written here; the frame the user picked is the text
    // of Frames().
    qint64 Frame() const { return mFrame; }
    void setFrame(qint64 frame);

    // Exclusive limits of the time; 00:00:00 and 24:59:59 at first.
    ClockTime maxDate() const { return mmaxDate; }
    void setMaxDate(ClockTime time) { mmaxDate = time; }
    ClockTime minDate() const { return mminDate; }
    void setMinDate(ClockTime time) { mminDate = time; }

    // A field stepped as a clock: a step of the hours, minutes or seconds
    // moves the whole time by that unit (00:01:00 less a second is
    // 00:00:59) and stops at the last time within the limits. The fields'
    // own wrap and limit rules then stand aside; what the container writes
    // is kept as written. Off at first.
    bool steppedAsClock() const { return m_steppedAsClock; }
    void setSteppedAsClock(bool on) { m_steppedAsClock = on; }
    // Digits typed into the fields are taken (a time typed as "015000" is
    // 01:50:00); a time typed past the limits is held to them as a step of
    // the clock is. Off at first: the fields then take no typed character.
    bool takesTypedDigits() const { return m_takesTypedDigits; }
    void setTakesTypedDigits(bool on) { m_takesTypedDigits = on; }

    // The field the arrows act on: 0 none, 1 hours, 2 minutes, 3 seconds,
    // 4 frames. Set by focus and kept when the focus leaves.
    qint64 SelectedBox = 0;

    QLineEdit* Hours() const { return m_hours; }
    QLineEdit* Minutes() const { return m_minutes; }
    QLineEdit* Seconds() const { return m_seconds; }
    QLineEdit* Frames() const { return m_frames; }
    QLabel* hoursColon() const { return m_hoursColon; }
    QLabel* minutesColon() const { return m_minutesColon; }
    UpDownArrows* arrows() const { return m_arrows; }

    void NotchUp();
    void NotchDown();
    void updateData();               // recolours the fields, writes the normalised time back
    void delayedUpdate();            // updateData, then Changed()
    bool checkMaxDateLimits() const; // the time of the fields is before maxDate
    bool checkMinDateLimits() const; // the time of the fields is after minDate

    // The highest frame number the frame field may hold. The trimming
    // window provides it; until then it is 0.
    static void setMaxFramesSource(std::function<qint64()> source);

    // Colours of the fields after updateData.
    static const QColor unselectedFieldColor;
    static const QColor selectedFieldColor;
    static constexpr int DelayedUpdateMs = 500;

signals:
    void Changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum Box { NoBox = 0, HoursBox = 1, MinutesBox = 2, SecondsBox = 3, FramesBox = 4 };

    QLineEdit* field(qint64 box) const;
    ClockTime timeOfFields() const;
    void step(int delta);
    void stepClock(int delta);
    // The fields' time held within the limits, written back as two digits
    // each.
    void holdClockToLimits(qint64 seconds);
    // A key typed into field `box`; true when the control took it.
    bool typed(qint64 box, const QKeyEvent& key);
    void fieldTextChanged(qint64 box);
    void timeRule(qint64 box);
    void framesRule();
    void open();

    QLineEdit* m_frames;
    QLineEdit* m_hours;
    QLineEdit* m_minutes;
    QLineEdit* m_seconds;
    QLabel* m_hoursColon;
    QLabel* m_minutesColon;
    UpDownArrows* m_arrows;
    QTimer* m_delayTimer;

    ClockTime mcurDate;
    ClockTime mmaxDate;
    ClockTime mminDate;
    qint64 mFrame = 0;
    bool m_steppedAsClock = false;
    bool m_takesTypedDigits = false;
    // The first digit typed into the selected field, while its second is to
    // come; a digit typed since the last write-back.
    QChar m_firstDigit;
    bool m_typed = false;
    unsigned m_rulesRunning = 0; // bit per box: a rule's own writes do not run it again
};

} // namespace kestrova
