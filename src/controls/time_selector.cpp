/*
 * Runs a time entry in which every change of text goes through setText on read-only line edits,
 * whose textChanged signal then runs a rule for that field. An event filter on the four fields
 * turns focus and keys into a selected box, steps and typed digits; clicks on the arrows reach the
 * same step(). Steps and digits restart one single-shot timer whose timeout writes the normalised
 * time back and raises Changed(), so a burst of keys gives one signal. With m_steppedAsClock on,
 * the rules for hours, minutes and seconds are skipped and the whole time is held to the limits
 * instead.
 */
#include "controls/time_selector.h"

#include "app/fonts.h"
#include "batch/time_helpers.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace kestrova {

// The fields keep white backgrounds, so the fields not selected stay black
// (a near-white would vanish on them).
const QColor TimeSelector::unselectedFieldColor(0x00, 0x00, 0x00);
const QColor TimeSelector::selectedFieldColor(0xFF, 0x66, 0x66);

namespace {

std::function<qint64()>& maxFramesSource()
{
    static std::function<qint64()> source = [] { return qint64(0); };
    return source;
}

qint64 numberOf(const QLineEdit* field)
{
    return qint64(std::trunc(leadingNumber(field->text())));
}

void pad(QLineEdit* field)
{
    if (field->text().size() == 1)
        field->setText(QLatin1Char('0') + field->text());
}

void setTextColor(QLineEdit* field, const QColor& color)
{
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, color);
    field->setPalette(palette);
}

QLineEdit* makeField(QWidget* parent, const QRect& geometry, int pixelSize, const QColor& color)
{
    auto* field = new QLineEdit(QStringLiteral("00"), parent);
    field->setGeometry(geometry);
    field->setFont(designFont(QStringLiteral("Tahoma"), pixelSize));
    field->setAlignment(Qt::AlignCenter);
    field->setReadOnly(true);
    field->setFrame(false);
    field->setTextMargins(0, 0, 0, 0);
    field->setContextMenuPolicy(Qt::NoContextMenu);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::white);
    field->setPalette(palette);
    setTextColor(field, color);
    field->setFocusPolicy(Qt::StrongFocus);
    return field;
}

QLabel* makeColon(QWidget* parent, const QRect& geometry)
{
    auto* label = new QLabel(QStringLiteral(":"), parent);
    label->setGeometry(geometry);
    label->setFont(designFont(QStringLiteral("Tahoma"), 20));
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    return label;
}

} // namespace

// ------------------------------------------------------------- UpDownArrows

UpDownArrows::UpDownArrows(QWidget* parent) : QWidget(parent)
{
    // Neither the pair nor its buttons take the focus, so a click on an arrow leaves the selected
    // field as it was.
    setFocusPolicy(Qt::NoFocus);
    resize(13, 23);
    const auto make = [this](Qt::ArrowType arrow, const QRect& geometry) {
        auto* button = new QToolButton(this);
        button->setArrowType(arrow);
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRaise(true);
        button->setGeometry(geometry);
        return button;
    };
    m_up = make(Qt::UpArrow, QRect(0, 0, 13, 11));
    m_down = make(Qt::DownArrow, QRect(0, 12, 13, 11));
    connect(m_up, &QToolButton::clicked, this, &UpDownArrows::Up);
    connect(m_down, &QToolButton::clicked, this, &UpDownArrows::Down);
}

// ------------------------------------------------------------- TimeSelector

void TimeSelector::setMaxFramesSource(std::function<qint64()> source)
{
    // An empty function is replaced by one giving 0, since framesRule calls the source without a
    // check and calling an empty std::function throws.
    maxFramesSource() = source ? std::move(source) : [] { return qint64(0); };
}

TimeSelector::TimeSelector(QWidget* parent) : QWidget(parent)
{
    resize(146, 32);
    setFocusPolicy(Qt::NoFocus);

    m_frames = makeField(this, QRect(100, 4, 28, 28), 18, QColor(0x00, 0x00, 0xFF));
    m_hours = makeField(this, QRect(0, 0, 32, 32), 22, Qt::black);
    m_minutes = makeField(this, QRect(35, 0, 32, 32), 22, Qt::black);
    m_seconds = makeField(this, QRect(69, 0, 32, 32), 22, Qt::black);
    m_hoursColon = makeColon(this, QRect(29, -5, 8, 38));
    m_minutesColon = makeColon(this, QRect(64, -5, 8, 38));
    m_arrows = new UpDownArrows(this);
    m_arrows->move(133, 4);
    setTabOrder(m_hours, m_minutes);
    setTabOrder(m_minutes, m_seconds);
    setTabOrder(m_seconds, m_frames);

    m_delayTimer = new QTimer(this);
    m_delayTimer->setObjectName(QStringLiteral("delayedUpdate"));
    m_delayTimer->setSingleShot(true);
    m_delayTimer->setInterval(DelayedUpdateMs);
    connect(m_delayTimer, &QTimer::timeout, this, &TimeSelector::delayedUpdate);

    // Connected before open(), so the first values already pass through the rules and come out as
    // two digits.
    const qint64 boxes[] = {HoursBox, MinutesBox, SecondsBox, FramesBox};
    for (qint64 box : boxes) {
        QLineEdit* f = field(box);
        f->installEventFilter(this);
        connect(f, &QLineEdit::textChanged, this, [this, box] { fieldTextChanged(box); });
    }
    connect(m_arrows, &UpDownArrows::Up, this, &TimeSelector::NotchUp);
    connect(m_arrows, &UpDownArrows::Down, this, &TimeSelector::NotchDown);

    open();
}

void TimeSelector::open()
{
    // The limits come before the time, because writing the time runs timeRule, which reads them.
    mmaxDate = ClockTime::fromHMS(24, 59, 59);
    mminDate = ClockTime::fromHMS(0, 0, 0);
    setCurDate(ClockTime(0));
    setFrame(0);
}

QLineEdit* TimeSelector::field(qint64 box) const
{
    switch (box) {
    case HoursBox:
        return m_hours;
    case MinutesBox:
        return m_minutes;
    case SecondsBox:
        return m_seconds;
    case FramesBox:
        return m_frames;
    default:
        return nullptr;
    }
}

ClockTime TimeSelector::timeOfFields() const
{
    return ClockTime::fromHMS(numberOf(m_hours), numberOf(m_minutes), numberOf(m_seconds));
}

bool TimeSelector::checkMaxDateLimits() const
{
    return timeOfFields() < mmaxDate;
}

bool TimeSelector::checkMinDateLimits() const
{
    return timeOfFields() > mminDate;
}

void TimeSelector::setCurDate(ClockTime time)
{
    // Without clock stepping, each setText that changes a text runs timeRule at once, on a time
    // made of fields already written and fields still old. The value is kept last and as given:
    // 24:10:00 (87000) shows hour 0 but stays 87000 in mcurDate.
    m_hours->setText(QString::number(time.hour()));
    m_minutes->setText(QString::number(time.minute()));
    m_seconds->setText(QString::number(time.second()));
    mcurDate = time;
}

void TimeSelector::setFrame(qint64 frame)
{
    m_frames->setText(QString::number(frame));
    mFrame = frame;
}

void TimeSelector::fieldTextChanged(qint64 box)
{
    // One bit per box, from 2 for hours to 16 for frames. A rule's own setText and pad come back
    // here while its bit is set and return at once; without that they would run the rule again
    // from inside itself.
    const unsigned bit = 1u << box;
    if (m_rulesRunning & bit)
        return;
    m_rulesRunning |= bit;
    if (box == FramesBox)
        framesRule();
    else if (!m_steppedAsClock)
        timeRule(box);
    m_rulesRunning &= ~bit;
}

void TimeSelector::timeRule(qint64 box)
{
    QLineEdit* f = field(box);
    const auto part = [box](ClockTime t) {
        return box == HoursBox ? t.hour() : box == MinutesBox ? t.minute() : t.second();
    };
    // The limits judge the whole time, but only the changed field is corrected. At 00:00:00 with
    // the first limits, a second less gives -1, which is not after the minimum, so the seconds
    // take the minimum's 00.
    if (!checkMaxDateLimits()) {
        f->setText(QString::number(part(mmaxDate)));
        pad(f);
    } else if (!checkMinDateLimits()) {
        f->setText(QString::number(part(mminDate)));
        pad(f);
    } else {
        // Within the limits a field wraps on its own with no carry: 10:59:00 plus a minute makes
        // "60" and then 10:00:00, and 10:20:00 less a second makes 10:20:59. Hours pass the same
        // test against 59, so 24 can stand here until the time is written back.
        const qint64 n = numberOf(f);
        if (n > 59)
            f->setText(QStringLiteral("00"));
        else if (n < 0)
            f->setText(QStringLiteral("59"));
    }
}

void TimeSelector::framesRule()
{
    // Both ends go to "00": with a highest frame of 24, a step up from 24 and a step down from 0
    // each land there.
    if (numberOf(m_frames) > maxFramesSource()())
        m_frames->setText(QStringLiteral("00"));
    if (numberOf(m_frames) < 0)
        m_frames->setText(QStringLiteral("00"));
    pad(m_frames);
}

void TimeSelector::step(int delta)
{
    QLineEdit* f = field(SelectedBox);
    if (!f)
        return;
    if (m_steppedAsClock && SelectedBox != FramesBox) {
        stepClock(delta);
    } else {
        // The raw sum may be 60 or -1 for a moment; setText brings the field's rule in, and pad
        // then fills out a sum such as 9 that the rule left alone.
        f->setText(QString::number(numberOf(f) + delta));
        pad(f);
    }
    m_delayTimer->start(); // restarts a pending update
}

void TimeSelector::stepClock(int delta)
{
    // Works in total seconds so that carries fall out of the sum: 01:59:30 plus a minute is 7170 +
    // 60 = 7230, shown as 02:00:30.
    const qint64 unit = SelectedBox == HoursBox ? 3600 : SelectedBox == MinutesBox ? 60 : 1;
    holdClockToLimits(timeOfFields().totalSeconds() + delta * unit);
}

void TimeSelector::holdClockToLimits(qint64 seconds)
{
    // The limits are exclusive: the first and last times they let through.
    const qint64 first = mminDate.totalSeconds() + 1;
    const qint64 last = mmaxDate.totalSeconds() - 1;
    // With limits that leave nothing between them the time is not clamped, since std::clamp needs
    // its low bound no higher than its high one. The first limits give 1 to 89998.
    if (last >= first)
        seconds = std::clamp(seconds, first, last);
    const ClockTime time(seconds);
    const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    m_hours->setText(two(time.hour()));
    m_minutes->setText(two(time.minute()));
    m_seconds->setText(two(time.second()));
}

void TimeSelector::NotchUp()
{
    step(+1);
}

void TimeSelector::NotchDown()
{
    step(-1);
}

void TimeSelector::updateData()
{
    const qint64 boxes[] = {HoursBox, MinutesBox, SecondsBox, FramesBox};
    for (qint64 box : boxes)
        setTextColor(field(box), box == SelectedBox ? selectedFieldColor : unselectedFieldColor);
    // The time is read from the fields before setCurDate writes the first of them. It writes plain
    // numbers, so the padding has to follow.
    setCurDate(timeOfFields());
    for (qint64 box : boxes)
        pad(field(box));
}

void TimeSelector::delayedUpdate()
{
    // A typed time is held to the limits as a step of the clock is; the
    // fields' own rules held it as each digit came otherwise.
    if (m_typed && m_steppedAsClock)
        holdClockToLimits(timeOfFields().totalSeconds());
    // The typing state is cleared and the fields are written back before Changed() goes out, so a
    // listener reads the finished time from curDate().
    m_typed = false;
    m_firstDigit = QChar();
    updateData();
    emit Changed();
}

bool TimeSelector::typed(qint64 box, const QKeyEvent& key)
{
    if (!m_takesTypedDigits)
        return false;
    const QString text = key.text();
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
        if (!m_typed)
            return false;
        m_delayTimer->stop();
        delayedUpdate();
        return true;
    }
    if (text == QLatin1String(":") || text == QLatin1String(".")) {
        m_firstDigit = QChar();
        if (box != FramesBox)
            field(box + 1)->setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (text.size() != 1 || !text.at(0).isDigit() || text.at(0).unicode() > 127)
        return false;
    QLineEdit* f = field(box);
    // Set before any focus change below: the FocusIn of the next field would otherwise run
    // updateData and normalise a half-typed time.
    m_typed = true;
    // A "1" shows as "01" and a following "5" makes it "15". With clock stepping, 75 typed into
    // the minutes stands until the write-back, where 01:75:00 becomes 02:15:00; without it,
    // timeRule turns a 75 within the limits into "00" at once.
    if (m_firstDigit.isNull()) {
        m_firstDigit = text.at(0);
        f->setText(QLatin1Char('0') + text);
    } else {
        f->setText(QString(m_firstDigit) + text);
        m_firstDigit = QChar();
        // Two digits fill a field: the next one takes the keys.
        if (box != FramesBox)
            field(box + 1)->setFocus(Qt::OtherFocusReason);
    }
    m_delayTimer->start(); // restarts a pending update
    return true;
}

bool TimeSelector::eventFilter(QObject* watched, QEvent* event)
{
    qint64 box = NoBox;
    const qint64 boxes[] = {HoursBox, MinutesBox, SecondsBox, FramesBox};
    for (qint64 b : boxes)
        if (watched == field(b))
            box = b;
    if (box == NoBox)
        return QWidget::eventFilter(watched, event);

    if (event->type() == QEvent::FocusIn) {
        // Selection follows focus and step() reads it later, so arrow clicks act on the field last
        // focused. The updateData below does not touch the timer: a step still waiting raises its
        // Changed() when due.
        SelectedBox = box;
        // A field selected anew takes its digits from the first.
        m_firstDigit = QChar();
        // Recoloured only: a time being typed is written back when it is
        // whole.
        if (m_typed) {
            const qint64 all[] = {HoursBox, MinutesBox, SecondsBox, FramesBox};
            for (qint64 b : all)
                setTextColor(field(b), b == SelectedBox ? selectedFieldColor : unselectedFieldColor);
        } else {
            updateData();
        }
    } else if (event->type() == QEvent::KeyPress) {
        if (typed(box, *static_cast<QKeyEvent*>(event)))
            return true;
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Down:
            NotchDown();
            break;
        case Qt::Key_Up:
            NotchUp();
            break;
        case Qt::Key_Left:
            if (box != HoursBox)
                field(box - 1)->setFocus(Qt::OtherFocusReason);
            break;
        case Qt::Key_Right:
            if (box != FramesBox)
                field(box + 1)->setFocus(Qt::OtherFocusReason);
            break;
        default:
            break;
        }
    }
    return false; // the field's own key handling goes on
}

} // namespace kestrova
