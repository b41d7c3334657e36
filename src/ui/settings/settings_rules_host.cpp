/*
 * Carries out the steps of format rules on the real settings windows. A rule names a control by
 * window and object name; the control is looked up, cast to the widget kind the step needs and
 * changed, and the answer tells whether that was possible. Audio list steps are offered to the
 * audio window first. Reload steps call the loaders, and passthrough messages are held from the
 * start of a rule to its end. settingsRulesHost puts a RuleValuesHost in front of this display,
 * and aimSettingsWindowsAt points the windows at an item without filling them.
 */
#include "ui/settings/settings_rules_host.h"

#include "app/main_window_host.h"
#include "batch/batch_list.h"
#include "batch/editing_selection.h"
#include "batch/item_target.h"
#include "ui/filters/filter_loader.h"
#include "ui/filters/window_filters.h"
#include "ui/settings/panels/containerav1.h"
#include "ui/settings/panels/containerx264.h"
#include "ui/settings/panels/containerx265.h"
#include "ui/settings/passthru_check.h"
#include "ui/settings/settings_loaders.h"
#include "ui/settings/window_advanced_settings.h"
#include "ui/settings/window_settings.h"
#include "ui/settings/window_stream_settings.h"

namespace kestrova {

namespace {

// Where a rule's control is looked up: its window, or the panel of the
// advanced window that holds it (panel controls may share a name with a
// control of the window itself).
QWidget* windowOf(RuleWindow window)
{
    // The switch has no default, so a compiler can warn when a new RuleWindow value is not
    // handled. The null after it is reached only by a value outside the cases.
    switch (window) {
    case RuleWindow::Settings:
        return &WindowSettings::instance();
    case RuleWindow::Video:
        return &WindowVideoSettings::instance();
    case RuleWindow::Audio:
        return &WindowAudioSettings::instance();
    case RuleWindow::Advanced:
        return &WindowAdvancedSettings::instance();
    case RuleWindow::X264Panel:
        return WindowAdvancedSettings::instance().X264Panel;
    case RuleWindow::X265Panel:
        return WindowAdvancedSettings::instance().X265Panel;
    case RuleWindow::AV1Panel:
        return WindowAdvancedSettings::instance().AV1Panel;
    }
    return nullptr;
}

} // namespace

QWidget* settingsRuleControl(const RuleControl& control)
{
    QWidget* window = windowOf(control.window);
    // findChild also searches nested children and compares object names, so renaming a widget's
    // object name breaks the rules that use it. An unknown name gives null, which the callers
    // report as a step not done.
    return window ? window->findChild<QWidget*>(QString::fromLatin1(control.name)) : nullptr;
}

namespace {

// A step on a missing control, or on one of another kind, changes nothing and answers false. The
// windows are looked up afresh at each step, so no widget pointers are kept here.
class WindowsHost : public RuleDisplay {
public:
    bool shows(const BatchItemPtr& item) override { return item && item == selectedItem(); }
    // The check is called for its message; its answer is dropped because the refusal has already
    // been decided. During a rule, the message waits until ruleEnded.
    void refused(const BatchItem& item, const QString& kind) override { CheckPassthruConflicts(item, kind); }

    bool setTarget(const BatchItemPtr& item, qint64 audioStreamIndex) override
    {
        if (!item || !BatchItems.contains(item))
            return false;
        aimSettingsWindowsAt(item, audioStreamIndex);
        return true;
    }

    // The audio window's sample-rate, bitrate and channel lists show only
    // the rows of the rules' offer that the selected codec takes.
    bool deleteAllRows(const RuleControl& control) override
    {
        // True means the audio window has dealt with the control itself. Any other control of that
        // window falls through to the plain list handling below.
        if (control.window == RuleWindow::Audio && WindowAudioSettings::instance().clearOfferedRows(find(control)))
            return true;
        return on<PopupMenu, ComboBox>(control, [](auto* c) { c->deleteAllRows(); });
    }
    bool addRows(const RuleControl& control, const QStringList& rows) override
    {
        if (control.window == RuleWindow::Audio && WindowAudioSettings::instance().addOfferedRows(find(control), rows))
            return true;
        return on<PopupMenu, ComboBox>(control, [&](auto* c) { c->addRows(rows); });
    }
    bool selectRow(const RuleControl& control, qint64 row) override
    {
        // The row counts in the rules' offer. Since the list may show fewer rows than were
        // offered, the audio window gets to place it before it is taken as a plain row number.
        if (control.window == RuleWindow::Audio
            && WindowAudioSettings::instance().selectOfferedRow(find(control), int(row)))
            return true;
        return on<PopupMenu, ComboBox>(control, [row](auto* c) { c->setSelectedRowIndex(int(row)); });
    }
    bool selectStoredCodecRow(const RuleControl& control, qint64 row, qint64) override
    {
        return selectRow(control, row);
    }
    bool setText(const RuleControl& control, const QString& text) override
    {
        return on<TextField, ComboBox>(control, [&](auto* c) { c->setText(text); });
    }
    bool setValue(const RuleControl& control, qint64 value) override
    {
        // The helper takes two widget kinds, so a step with a single kind names it twice; the
        // second cast then simply fails like the first.
        return on<HudSliderBase, HudSliderBase>(control, [value](auto* c) { c->setValue(value); });
    }
    bool setCheck(const RuleControl& control, bool checked) override
    {
        return on<CheckBox, CheckBox>(control, [checked](auto* c) { c->setValue(checked); });
    }
    bool setEnabled(const RuleControl& control, bool enabled) override
    {
        QWidget* widget = find(control);
        if (widget)
            widget->setEnabled(enabled);
        return widget != nullptr;
    }
    qint64 selectedRow(const RuleControl& control) override
    {
        // A missing control needs no test of its own: qobject_cast of null is null, so it ends at
        // the -1 below, as does a control that is not a list.
        QWidget* widget = find(control);
        if (auto* popup = qobject_cast<PopupMenu*>(widget))
            return popup->selectedRowIndex();
        if (auto* combo = qobject_cast<ComboBox*>(widget))
            return combo->selectedRowIndex();
        return -1;
    }
    QString selectedText(const RuleControl& control) override
    {
        QWidget* widget = find(control);
        if (auto* popup = qobject_cast<PopupMenu*>(widget))
            return popup->selectedText();
        if (auto* combo = qobject_cast<ComboBox*>(widget))
            return combo->text();
        if (auto* field = qobject_cast<TextField*>(widget))
            return field->text();
        return QString();
    }

    // Each call must be matched by a ruleEnded. When one rule starts another, two holds are open,
    // and the messages appear only after the second release.
    void ruleCalled(const QString&, const QStringList&) override { holdPassthruMessages(); }
    void ruleEnded() override { releasePassthruMessages(); }

    // The rules name the item by its row at the moment of the step; the
    // loaders are handed the item itself.
    bool reload(ReloadStep step, qint64 itemIndex) override
    {
        if (!BatchItems.isValidIndex(itemIndex))
            return false;
        // The row is turned into a handle once and not used again, so the loader keeps to this
        // item even if the rows move meanwhile.
        const BatchItemPtr item = BatchItems.at(itemIndex);
        switch (step) {
        case ReloadStep::BuildSettingsList:
            mainWindowHost().rebuildSettingsList();
            break;
        case ReloadStep::LoadGeneralOptions:
            LoadGeneralOptions(item);
            break;
        case ReloadStep::LoadAdvancedSettings:
            LoadAdvancedSettings(item);
            break;
        case ReloadStep::LoadMetadataSettings:
            LoadMetadataSettings(item);
            break;
        case ReloadStep::LoadVideoSettings:
            LoadVideoSettings(item);
            break;
        case ReloadStep::LoadAudioSettings:
            // Index 0 also becomes the selected audio stream, because the loader stores it in the
            // editing selection. The subtitle steps below reset the selected subtitle in the same
            // way.
            LoadAudioSettings(item, 0);
            break;
        case ReloadStep::LoadSoftSubtitleSettings:
            LoadSoftSubtitleSettings(item, 0);
            break;
        case ReloadStep::LoadHardburnSubtitleSettings:
            LoadHardburnSubtitleSettings(item, 0);
            break;
        case ReloadStep::LoadFilterSettings:
            LoadFilterSettings(item, 0);
            break;
        case ReloadStep::LoadChapterMetadataFile:
            LoadChapterMetadataFile(item);
            break;
        }
        // True says that the row was valid and the step was run. A loader's own refusal is not
        // passed on: for an item without video records, LoadVideoSettings gives false and this
        // still gives true.
        return true;
    }

private:
    static QWidget* find(const RuleControl& control) { return settingsRuleControl(control); }

    // Runs `act` on the control when it is of kind A or B; whether it could.
    template <class A, class B, class Act>
    static bool on(const RuleControl& control, Act act)
    {
        // Kind A is tried first and returns at once, so the action runs at most once even for a
        // widget that fits both kinds.
        QWidget* widget = find(control);
        if (auto* a = qobject_cast<A*>(widget)) {
            act(a);
            return true;
        }
        if (auto* b = qobject_cast<B*>(widget)) {
            act(b);
            return true;
        }
        return false;
    }
};

} // namespace

RuleDisplay& settingsWindowsRulesHost()
{
    static WindowsHost host;
    return host;
}

RulesHost& settingsRulesHost()
{
    // The display is created while this host is being constructed. Local statics are destroyed in
    // reverse order, so the pointer held here stays valid for the host's lifetime.
    static RuleValuesHost host(&settingsWindowsRulesHost());
    return host;
}

void aimSettingsWindowsAt(const BatchItemPtr& item, qint64 audioStreamIndex)
{
    WindowSettings& settings = WindowSettings::instance();
    settings.setTarget(item);
    // The selected index may be left from an item with more subtitles. With index 2 and two
    // records, 2 < 2 fails and the subtitle target becomes null instead of reading past the end. A
    // null item stops at the first test.
    const bool subtitle = item && editingSelection().SelectedSubtitleIndex >= 0
        && editingSelection().SelectedSubtitleIndex < qint64(item->EncodeSubtitleObjects.size());
    settings.setSubtitleTarget(
        item, subtitle ? item->EncodeSubtitleObjects[size_t(editingSelection().SelectedSubtitleIndex)] : nullptr);
    WindowVideoSettings::instance().setTarget(item);
    WindowAudioSettings::instance().setTarget(item, audioStreamIndex);
    WindowAdvancedSettings::instance().setTarget(item);
    WindowFilters::instance().setMetadataTarget(item);
}

} // namespace kestrova
