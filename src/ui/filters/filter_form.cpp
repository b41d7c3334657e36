#include "ui/filters/filter_form.h"

#include "batch/time_helpers.h"

#include <QLineEdit>


namespace kestrova {

using namespace filter_form;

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
    return QString::fromLatin1(name) + QLatin1Char('_') + event;
}

bool FilterControlRow::hooked() const
{
    if (kind == ControlKind::Canvas)
        return true;
    if (kind == ControlKind::Label || kind == ControlKind::Separator || (flags & Unhooked))
        return false;
    return store.isSet() || before || after || handler;
}

QStringList formRows(const char* rows)
{
    if (!rows)
        return {};
    QStringList list = QString::fromUtf8(rows).split(QLatin1Char('\n'));
    if (!list.isEmpty() && list.last().isEmpty())
        list.removeLast();
    return list;
}

Integer wholeNumber(const QString& text)
{
    return clampedInteger(leadingNumber(text));
}

std::pair<QString, QString> splitSize(const QString& text)
{
    const qsizetype at = text.indexOf(QLatin1Char('x'), 0, Qt::CaseInsensitive);
    if (at < 0)
        return {text, QString()};
    return {text.left(at), text.mid(at + 1)};
}

} // namespace kestrova
