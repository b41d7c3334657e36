#include "ui/settings/settings_rules_host.h"

#include "batch/module_state.h"
#include "ui/filters/window_filters.h"
#include "ui/settings/window_advanced_settings.h"
#include "ui/settings/window_settings.h"
#include "ui/settings/window_stream_settings.h"

namespace kestrova {

namespace {

QWidget* windowNamed(const QString& name)
{
    if (name == QLatin1String("WindowVideoSettings"))
        return &WindowVideoSettings::instance();
    if (name == QLatin1String("WindowAudioSettings"))
        return &WindowAudioSettings::instance();
    if (name == QLatin1String("WindowSettings"))
        return &WindowSettings::instance();
    if (name == QLatin1String("WindowAdvancedSettings"))
        return &WindowAdvancedSettings::instance();
    if (name == QLatin1String("WindowFilters"))
        return &WindowFilters::instance();
    return nullptr;
}

// "Window.Control" to the control; null when either is unknown.
QWidget* controlNamed(const QString& path)
{
    const qsizetype dot = path.indexOf(QLatin1Char('.'));
    QWidget* window = dot < 0 ? nullptr : windowNamed(path.left(dot));
    return window ? window->findChild<QWidget*>(path.mid(dot + 1)) : nullptr;
}

class WindowsHost : public RulesHost {
public:
    void aimAtSelectedItem() override
    {
        if (const BatchItemPtr item = selectedItem())
            AimSettingsWindowsAt(item);
    }

    void setValue(const QString& control, Integer value) override
    {
        QWidget* widget = controlNamed(control);
        if (auto* slider = qobject_cast<HudSliderBase*>(widget))
            slider->setValue(value);
        else if (auto* popup = qobject_cast<PopupMenu*>(widget))
            popup->setSelectedRowIndex(int(value));
        else if (auto* combo = qobject_cast<ComboBox*>(widget))
            combo->setSelectedRowIndex(int(value));
        else if (auto* check = qobject_cast<CheckBox*>(widget))
            check->setValue(value != 0);
        else if (auto* radio = qobject_cast<RadioButton*>(widget))
            radio->setValue(value != 0);
    }

    QString selectedText(const QString& control) override
    {
        QWidget* widget = controlNamed(control);
        if (auto* popup = qobject_cast<PopupMenu*>(widget))
            return popup->selectedText();
        if (auto* combo = qobject_cast<ComboBox*>(widget))
            return combo->text();
        if (auto* field = qobject_cast<TextField*>(widget))
            return field->text();
        return QString();
    }

    void setRows(const QString& control, const QStringList& rows) override
    {
        QWidget* widget = controlNamed(control);
        if (auto* popup = qobject_cast<PopupMenu*>(widget)) {
            popup->deleteAllRows();
            popup->addRows(rows);
        } else if (auto* combo = qobject_cast<ComboBox*>(widget)) {
            combo->deleteAllRows();
            combo->addRows(rows);
        }
    }
};

} // namespace

RulesHost& SettingsWindowsRulesHost()
{
    static WindowsHost host;
    return host;
}

void AimSettingsWindowsAt(const BatchItemPtr& item)
{
    WindowSettings& settings = WindowSettings::instance();
    settings.setTarget(item);
    const bool subtitle = item && SelectedSubtitleIndex >= 0
                          && SelectedSubtitleIndex < Integer(item->EncodeSubtitleObjects.size());
    settings.setSubtitleTarget(item, subtitle ? item->EncodeSubtitleObjects[size_t(SelectedSubtitleIndex)] : nullptr);
    WindowVideoSettings::instance().setTarget(item);
    WindowAudioSettings::instance().setTarget(item, SelectedAudioStreamIndex);
    WindowAdvancedSettings::instance().setTarget(item);
    WindowFilters::instance().setMetadataTarget(item);
}

} // namespace kestrova
