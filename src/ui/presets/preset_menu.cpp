#include "ui/presets/preset_menu.h"

#include "app/main_window_host.h"
#include "app/messages.h"
#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/item_target.h"
#include "batch/tool_settings.h"
#include "controls/menu_text.h"
#include "prefs/user_preset_menu.h"
#include "presets/builtin_presets.h"
#include "presets/user_presets.h"
#include "records/batch_item.h"
#include "ui/presets/preset_apply.h"
#include "ui/tools/own_settings_view.h"

#include <QItemSelectionModel>
#include <QMenu>

namespace kestrova {

namespace {

// An entry's key: a built-in text, or a user preset's shown name with the
// file it was listed from.
QVariant choiceKey(const PresetChoice& choice)
{
    return QStringList{choice.text, choice.userFile};
}

PresetChoice choiceOf(const QAction* action)
{
    const QStringList key = action->data().toStringList();
    if (key.size() != 2)
        return {};
    return {key.at(0), key.at(1)};
}

// A built-in entry whose encoder the ffmpeg in use lacks.
void addEntry(QMenu& submenu, const PresetChoice& choice)
{
    QAction* action = submenu.addAction(menuEntryText(choice.text));
    action->setData(choiceKey(choice));
}

} // namespace

QMenu* ShowPresetMenu(bool atPosition, qint64 x, qint64 y, ToolSettings* tool)
{
    if (!selectedItem())
        return nullptr;
    QWidget* window = mainWindowHost().window();
    auto* menu = new QMenu(window);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const std::vector<BuiltinPresetSubmenu>& builtin = builtinPresetMenu();
    for (size_t i = 0; i < builtin.size(); ++i) {
        QMenu* submenu = menu->addMenu(builtin[i].title);
        for (const QString& entry : builtin[i].entries) {
            addEntry(*submenu, {entry, QString()});
            if (!missingEncoderOfPresetEntry(entry).isEmpty())
                submenu->actions().back()->setEnabled(false);
        }
        if (i == 0 || i + 1 == builtin.size())
            menu->addSeparator();
    }

    // The user presets, read afresh: a first preset, or one saved over
    // another, shows at once.
    const std::vector<UserPresetEntry> users = listUserPresets();
    userPresetMenu().UserPresetNames.clear();
    QMenu* userMenu = menu->addMenu(QString::fromLatin1(UserPresetsTitle));
    for (const UserPresetEntry& user : users) {
        userPresetMenu().UserPresetNames << user.name;
        addEntry(*userMenu, {user.name, user.fileName});
    }
    userPresetMenu().UserPresetFolderCount = qint64(users.size());

    const QStringList shown = userPresetMenu().UserPresetNames;
    QObject::connect(menu, &QMenu::triggered, menu, [shown, tool](QAction* action) {
        const PresetChoice choice = choiceOf(action);
        const BatchItemPtr target = selectedItem();
        if (choice.text.isEmpty() || !target)
            return;
        if (tool) {
            // The tool's format goes into the tool's settings only.
            const BatchItemPtr holder = tool->item();
            if (!holder || selectedItem() != holder)
                return;
            PresetApplySteps steps;
            tool->lend([&](BatchItem&) { applyPresetChoice(choice, shown, steps, false); });
            showSelectedItemSettingsAgain();
            return;
        }
        const QItemSelectionModel* selection = mainWindowHost().batchListSelection();
        const bool severalSelected = selection && selection->selectedIndexes().size() > 1;
        PresetApplySteps steps;
        if (!applyPresetChoice(choice, shown, steps) || !severalSelected || !BatchItems.contains(target))
            return;
        // A preset goes to one file: that file's row becomes the selection,
        // scrolled into view, and the user is told which file it was.
        const qint64 row = BatchItems.indexOf(target);
        mainWindowHost().selectBatchRow(row);
        mainWindowHost().repaintBatchList();
        mainWindowHost().repaintPresetSelector();
        showMessageBox(presetForOneFileMessage(target->EncodePresetName,
                                               QStringLiteral("#%1 ").arg(row + 1)
                                                   + (target->sourcePath ? target->sourcePath->name() : QString()),
                                               streamsAPasteGives(*target)));
    });
    QPoint at{int(x), int(y)};
    if (!atPosition)
        at = window ? window->mapToGlobal(QPoint(0, -2)) : QPoint(0, -2);
    menu->popup(at);
    return menu;
}

} // namespace kestrova
