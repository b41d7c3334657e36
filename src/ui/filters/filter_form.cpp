#include "ui/filters/filter_form.h"

#include "batch/time_helpers.h"


namespace kestrova {

using namespace filter_form;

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
