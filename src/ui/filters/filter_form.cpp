#include "ui/filters/filter_form.h"

#include "batch/time_helpers.h"


namespace kestrova {

using namespace filter_form;

QString FilterControlRow::mainEvent() const
{
    if (!hooked())
        return {};
    const char* event = "";
    switch (kind) {
    case ControlKind::PopupMenu:
    case ControlKind::PopupMenuAdv:
        event = "Change";
        break;
    case ControlKind::CheckBox:
    case ControlKind::PushButton:
        event = "Action";
        break;
    case ControlKind::TextField:
        event = "TextChange";
        break;
    case ControlKind::ComboBox:
        event = (flags & HookChange) ? "Change" : "TextChanged";
        break;
    case ControlKind::SliderHUD:
    case ControlKind::SliderHUDCenter:
        event = "valueChanged";
        break;
    case ControlKind::Rectangle:
        event = "MouseUp";
        break;
    case ControlKind::Canvas:
        event = "Paint";
        break;
    case ControlKind::Label:
    case ControlKind::Separator:
        return {};
    }
    return QString::fromLatin1(name) + QLatin1Char('_') + QLatin1String(event);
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
