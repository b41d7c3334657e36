/*
 * Turns lines of the filter window's control tables into working controls. Once a control is made,
 * designControl gives it the line's text, rows, range and starting value; connectMainEvent is
 * meant to run after that, so that design values set off no handler. FilterControlRow::hooked
 * decides whether a line has an event at all, and mainEvent joins the control's name to what
 * controlEventName returns. The helpers at the end split table rows and read typed numbers and
 * sizes. Nothing here keeps state of its own.
 */
#include "ui/filters/filter_form.h"

#include "batch/time_helpers.h"

#include "app/fonts.h"
#include "controls/settings_form.h"

#include <QLineEdit>

namespace kestrova {

using namespace filter_form;

// The casts below are unchecked, so `d.kind` must be the kind the widget was really made as.
void designControl(QWidget* widget, const ControlDesign& d, const QFont& font)
{
    using namespace filter_form;
    const QString text = d.text ? QString::fromUtf8(d.text) : QString();
    switch (d.kind) {
    case ControlKind::Label: {
        auto* label = static_cast<Label*>(widget);
        label->setText(text);
        label->setFont(fitFont(font, text, d.width));
        const Qt::Alignment horizontal = (d.flags & Centred) ? Qt::AlignHCenter
            : (d.flags & LeftText)                           ? Qt::AlignLeft
                                                             : Qt::AlignRight;
        label->setAlignment(horizontal | Qt::AlignVCenter);
        setLabelColor(label, QColor(0, 0, 0));
        break;
    }
    case ControlKind::PopupMenu:
    case ControlKind::PopupMenuAdv: {
        auto* popup = static_cast<PopupMenu*>(widget);
        popup->setFont(font);
        // Rows go in before the selection, because `start` is an index into them.
        popup->addRows(formRows(d.rows));
        popup->setSelectedRowIndex(d.start);
        break;
    }
    case ControlKind::ComboBox: {
        auto* combo = static_cast<ComboBox*>(widget);
        combo->setFont(font);
        combo->addRows(formRows(d.rows));
        if (!(d.flags & Completes))
            combo->setCompleter(nullptr);
        // A first text wins over `start`. With neither text nor rows the combo box keeps the state
        // it has.
        if (d.text)
            combo->setText(text);
        else if (d.rows)
            combo->setSelectedRowIndex(d.start);
        break;
    }
    case ControlKind::CheckBox: {
        auto* box = static_cast<CheckBox*>(widget);
        box->setText(text);
        box->setFont(fitFont(font, text, d.width - 24));
        box->setValue(d.start != 0);
        break;
    }
    case ControlKind::PushButton: {
        auto* button = static_cast<PushButton*>(widget);
        button->setText(text);
        button->setFont(fitFont(font, text, d.width - 8));
        break;
    }
    case ControlKind::TextField: {
        auto* field = static_cast<TextField*>(widget);
        field->setFont(font);
        field->setText(text);
        field->setAlignment(((d.flags & Centred) ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
        field->setReadOnly(d.flags & ReadOnlyField);
        break;
    }
    case ControlKind::SliderHUD:
    case ControlKind::SliderHUDCenter: {
        auto* slider = static_cast<HudSliderBase*>(widget);
        slider->setMinimum(d.minimum);
        slider->setMaximum(d.maximum);
        slider->setStep(d.step);
        slider->setValue(d.start);
        // Opened now: a first show would open it again and put its
        // divisor back after a load.
        slider->open();
        break;
    }
    case ControlKind::Rectangle:
        // Any negative fill gives white; 0x0000FF gives an opaque blue, since fromRgb ignores the
        // alpha byte.
        static_cast<Rectangle*>(widget)->setFillColor(d.fill < 0 ? QColor(Qt::white) : QColor::fromRgb(QRgb(d.fill)));
        break;
    case ControlKind::Separator: {
        auto* line = static_cast<Separator*>(widget);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        break;
    }
    case ControlKind::Canvas:
        break;
    }
    // Tab no longer reaches the widget but a click still does. A widget that took no focus before
    // must not gain it here.
    if (d.flags & NoTab)
        widget->setFocusPolicy(widget->focusPolicy() == Qt::NoFocus ? Qt::NoFocus : Qt::ClickFocus);
}

// The first cast that fits makes the connection. `receiver` is the context object, so Qt drops the
// connection when it is destroyed.
void connectMainEvent(QWidget* control, QObject* receiver, const std::function<void()>& changed)
{
    if (auto* slider = qobject_cast<HudSliderBase*>(control))
        QObject::connect(slider, &HudSliderBase::valueChanged, receiver, changed);
    else if (auto* button = qobject_cast<PushButton*>(control))
        QObject::connect(button, &QPushButton::clicked, receiver, changed);
    else if (auto* popup = qobject_cast<PopupMenu*>(control))
        QObject::connect(popup, &PopupMenu::changed, receiver, changed);
    else if (auto* combo = qobject_cast<ComboBox*>(control))
        QObject::connect(combo, &ComboBox::changed, receiver, changed);
    else if (auto* box = qobject_cast<CheckBox*>(control))
        QObject::connect(box, &CheckBox::changed, receiver, changed);
    else if (auto* field = qobject_cast<TextField*>(control))
        QObject::connect(field, &TextField::changed, receiver, changed);
}

// The filter sees every event of the control, not just key releases, and has to pick those out
// itself. An editable combo box is typed into through its line edit, which needs the filter too;
// lineEdit() is null when the box is not editable.
void filterKeyReleases(QWidget* control, QObject* filter)
{
    control->installEventFilter(filter);
    if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->lineEdit())
        combo->lineEdit()->installEventFilter(filter);
}

QString controlEventName(ControlKind kind, bool comboChange)
{
    switch (kind) {
    case ControlKind::PopupMenu:
    case ControlKind::PopupMenuAdv:
        return QStringLiteral("Change");
    case ControlKind::CheckBox:
    case ControlKind::PushButton:
        return QStringLiteral("Action");
    case ControlKind::TextField:
        return QStringLiteral("TextChange");
    case ControlKind::ComboBox:
        return comboChange ? QStringLiteral("Change") : QStringLiteral("TextChanged");
    case ControlKind::SliderHUD:
    case ControlKind::SliderHUDCenter:
        return QStringLiteral("valueChanged");
    case ControlKind::Rectangle:
        return QStringLiteral("MouseUp");
    case ControlKind::Canvas:
        return QStringLiteral("Paint");
    case ControlKind::Label:
    case ControlKind::Separator:
        break;
    }
    return {};
}

QString FilterControlRow::mainEvent() const
{
    const QString event = controlEventName(kind, flags & HookChange);
    if (!hooked() || event.isEmpty())
        return {};
    // A hooked text field named Convert_FilterCropTop gives "Convert_FilterCropTop_TextChange".
    return QString::fromLatin1(name) + QLatin1Char('_') + event;
}

bool FilterControlRow::hooked() const
{
    // Tested before the flags, so Unhooked has no effect on a canvas.
    if (kind == ControlKind::Canvas)
        return true;
    if (kind == ControlKind::Label || kind == ControlKind::Separator || (flags & Unhooked))
        return false;
    // A `keyUp` step alone does not make a control hooked.
    return store.isSet() || before || after || handler;
}

QStringList formRows(const char* rows)
{
    if (!rows)
        return {};
    QStringList list = QString::fromUtf8(rows).split(QLatin1Char('\n'));
    // Only one empty row is dropped: "a\n" gives one row, "a\n\n" gives "a" and an empty one. An
    // empty text splits into a single empty row and so ends as no rows.
    if (!list.isEmpty() && list.last().isEmpty())
        list.removeLast();
    return list;
}

qint64 wholeNumber(const QString& text)
{
    return clampedInteger(leadingNumber(text));
}

std::pair<QString, QString> splitSize(const QString& text)
{
    const qsizetype at = text.indexOf(QLatin1Char('x'), 0, Qt::CaseInsensitive);
    if (at < 0)
        return {text, QString()};
    // "1920x1080" has its x at 4 and gives "1920" and "1080"; "1x2x3" gives "1" and "2x3".
    return {text.left(at), text.mid(at + 1)};
}

} // namespace kestrova
