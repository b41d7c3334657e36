/*
 * Paints and tracks the colour swatch, and turns one row of a settings window's control table into
 * a configured widget. buildForm passes each new control through applyCommon, applyText and
 * applyRows in that order, and casts there pick the settings that suit the control's actual type.
 * The window's handlers are connected later, by connectForm, so the values set here do not run
 * them.
 */
#include "controls/settings_form.h"

#include "app/fonts.h"
#include "app/theme.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace kestrova {

// ---------------------------------------------------------------- ColorSwatch

ColorSwatch::ColorSwatch(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void ColorSwatch::setFillColor(const QColor& color)
{
    m_fill = color;
    update();
}

void ColorSwatch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_fill);
    p.setPen(QPen(QColor(150, 150, 150), 1));
    p.setBrush(Qt::NoBrush);
    // A 1-pixel pen draws the right and bottom edges one pixel beyond the rectangle's size, so a
    // 40 by 20 swatch needs a 39 by 19 rectangle to keep its whole border visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void ColorSwatch::mousePressEvent(QMouseEvent* event)
{
    // The press is taken, so that its release comes here.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

// Reports only a release that follows a left press. The mouse stays grabbed during the press, so a
// release outside the swatch is reported too, with coordinates that may be negative or beyond its
// size.
void ColorSwatch::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_pressed)
        return;
    m_pressed = false;
    const QPoint at = event->position().toPoint();
    emit mouseUp(at.x(), at.y());
}

// ---------------------------------------------------------------- colours

QColor formTextColor()
{
    return ThemeTextColor;
}

void setLabelColor(QLabel* label, const QColor& color)
{
    if (!label)
        return;
    QPalette palette = label->palette();
    // Only this exact opaque black is replaced; any other colour, however dark, is used as given.
    palette.setColor(QPalette::WindowText, color == QColor(0, 0, 0) ? formTextColor() : color);
    label->setPalette(palette);
}

// ---------------------------------------------------------------- building

namespace form_detail {

QFont controlFont(int size, bool bold)
{
    // Size 0 is a marker rather than a real size: it selects the application's font and never
    // reaches designFont.
    QFont font = size == kDefaultFontSize ? QApplication::font() : designFont(QStringLiteral("System"), size);
    font.setBold(bold);
    return font;
}

void applyCommon(QWidget* control, const char* name, const QRect& place, const char* tooltip, unsigned flags)
{
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(place);
    if (tooltip)
        control->setToolTip(QString::fromUtf8(tooltip));
    // Without the flag the control keeps the focus policy its own class gave it.
    if (flags & NoFocus)
        control->setFocusPolicy(Qt::NoFocus);
    if (flags & Transparent)
        control->setAttribute(Qt::WA_TranslucentBackground);
}

void applyText(QWidget* control, const char* text, unsigned flags, int fontSize)
{
    const QString caption = text ? QString::fromUtf8(text) : QString();
    // Room a check box's or radio button's indicator takes from its caption.
    constexpr int kIndicator = 24;
    QFont font = controlFont(fontSize, flags & Bold);
    // The order of these tests matters: a QLabel is also a QFrame, so labels must be caught before
    // the separator branch, which would give them a line's shape.
    if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(caption);
        label->setFont(fitFont(font, caption, control->width()));
        Qt::Alignment align = Qt::AlignVCenter;
        // AlignRight wins when both alignment flags are set.
        align |= (flags & AlignRight) ? Qt::AlignRight : (flags & AlignCentre) ? Qt::AlignHCenter : Qt::AlignLeft;
        label->setAlignment(align);
        setLabelColor(label, QColor(0, 0, 0));
    } else if (auto* box = qobject_cast<QAbstractButton*>(control)) {
        box->setText(caption);
        const bool indicator = qobject_cast<QCheckBox*>(control) || qobject_cast<QRadioButton*>(control);
        // The caption is fitted to what is left of the width: at 120 pixels, a check box has 96
        // for its text and a push button 112.
        box->setFont(fitFont(font, caption, control->width() - (indicator ? kIndicator : 8)));
        if (auto* check = qobject_cast<CheckBox*>(control))
            check->setValue(flags & InitiallyOn);
        if (auto* radio = qobject_cast<RadioButton*>(control))
            radio->setValue(flags & InitiallyOn);
    } else if (auto* field = qobject_cast<TextField*>(control)) {
        field->setFont(font);
        field->setText(caption);
        field->setAlignment((flags & AlignCentre) ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
        field->setReadOnly(flags & ReadOnly);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        combo->setFont(font);
        if (auto* editable = qobject_cast<ComboBox*>(control)) {
            editable->setCompleter(nullptr); // typed text is not completed
            editable->setText(caption);
        }
    } else if (auto* separator = qobject_cast<QFrame*>(control); separator && !qobject_cast<ListBox*>(control)) {
        separator->setFrameShape(QFrame::HLine);
        separator->setFrameShadow(QFrame::Sunken);
    } else {
        control->setFont(font);
    }
}

void applyRows(QWidget* control, std::span<const char* const> rows, int selected)
{
    if (auto* popup = qobject_cast<PopupMenu*>(control)) {
        for (const char* row : rows)
            popup->addRow(QString::fromUtf8(row));
        // A row without a chosen selection (-1) starts on row 0; a popup without rows gets no
        // selection call.
        if (!rows.empty())
            popup->setSelectedRowIndex(selected < 0 ? 0 : selected);
    } else if (auto* combo = qobject_cast<ComboBox*>(control)) {
        for (const char* row : rows)
            combo->addRow(QString::fromUtf8(row));
    }
}

} // namespace form_detail

} // namespace kestrova
