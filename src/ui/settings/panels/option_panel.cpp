/*
 * Reads what a control shows into a plain value and gives the option panels their scrolling and
 * their store guard. A wheel turn becomes mouseWheel steps, the steps move the scroll bar, and the
 * bar's value moves the panel.
 */
#include "ui/settings/panels/option_panel.h"

#include "batch/flag_scope.h"
#include "controls/slider_hud.h"
#include "records/advanced_record.h"

#include <QComboBox>
#include <QWheelEvent>

namespace kestrova {

ControlValue controlValueOf(const QWidget* control)
{
    // Members that do not belong to the control's kind keep their defaults, as does the whole
    // value for a null control.
    ControlValue value;
    if (const auto* popup = qobject_cast<const PopupMenu*>(control)) {
        value.row = popup->selectedRowIndex();
        value.rowText = popup->selectedText();
    } else if (const auto* combo = qobject_cast<const ComboBox*>(control)) {
        value.row = combo->selectedRowIndex();
        value.rowText = value.text = combo->text();
    } else if (const auto* box = qobject_cast<const QAbstractButton*>(control)) {
        value.checked = box->isChecked();
    } else if (const auto* field = qobject_cast<const TextField*>(control)) {
        value.text = field->text();
    } else if (const auto* slider = qobject_cast<const HudSliderBase*>(control)) {
        value.value = slider->value();
    }
    return value;
}

OptionPanel::OptionPanel(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void OptionPanel::wheelEvent(QWheelEvent* event)
{
    // One notch is 120 eighths of a degree; turning the wheel towards the
    // user gives a negative angle, which is a positive step here.
    const QPoint angle = event->angleDelta();
    // An angle of -240 gives 2 steps; the integer division turns anything below 120 into 0.
    emit mouseWheel(-angle.x() / 120, -angle.y() / 120);
    event->accept();
}

bool OptionPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel && qobject_cast<QComboBox*>(watched)) {
        // Accepting the event as well as returning true stops it from passing on to the panel,
        // which would scroll.
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void OptionPanel::keepWheelFromPopups()
{
    // Finds the popups that exist now, so it must run after the controls are made.
    for (QComboBox* popup : findChildren<QComboBox*>())
        popup->installEventFilter(this);
}

void OptionPanel::followScrollBar(ScrollBar* bar, int pageStep)
{
    bar->setSingleStep(12);
    bar->setPageStep(pageStep);
    // Worked out once: a panel 2030 high beside a bar 600 high gives 1430.
    bar->setMaximum(height() - bar->height());
    connect(this, &OptionPanel::mouseWheel, bar, [bar](int, int vertical) {
        const int value = bar->value();
        if (value >= 0 && value <= bar->maximum())
            bar->setValue(value + 12 * vertical);
    });
    connect(bar, &QScrollBar::valueChanged, this, [this, bar] {
        move(x(), 12 - bar->value());
        update();
    });
}

std::shared_ptr<AdvancedObject> OptionPanel::storeTarget() const
{
    if (LoadingSettings || !m_host)
        return nullptr;
    return m_host->panelRecord();
}

} // namespace kestrova
