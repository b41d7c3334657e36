/*
 * Shows a popup menu with the program's presets first and the user's after a separator, and loads
 * the picked one. Each action carries the preset's name and a number for its group, which the
 * handler passes to LoadPreset before it has the main window refreshed.
 */
#include "presets/ui/preset_menu.h"

#include "app/main_window_host.h"
#include "batch/module_state.h"
#include "platform/user_folders.h"
#include "presets/preset_loader.h"

#include <QDir>
#include <QMenu>

namespace kestrova {

namespace {

// Only the last suffix is cut off, so "a.b.prf" is listed as "a.b".
QStringList presetNamesIn(const QString& folder)
{
    QStringList names;
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.prf")}, QDir::Files, QDir::Name);
    for (const QFileInfo& file : files)
        names << file.completeBaseName();
    return names;
}

} // namespace

QMenu* ShowPresetMenu(bool atPosition, qint64 x, qint64 y)
{
    QWidget* window = mainWindowHost().window();
    if (!atPosition || !window)
        return nullptr;
    // The user presets are read again when their folder has changed.
    const QStringList user = presetNamesIn(platform::userDataFolder());
    if (user.size() != UserPresetFolderCount) {
        UserPresetNames = user;
        UserPresetFolderCount = user.size();
    }
    // The menu deletes itself when it closes, so a caller must not keep the returned pointer
    // beyond that.
    auto* menu = new QMenu(window);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const QString& name : presetNamesIn(platform::programPresetsFolder()))
        menu->addAction(name)->setData(QVariantList{name, 1});
    if (!UserPresetNames.isEmpty())
        menu->addSeparator();
    for (const QString& name : std::as_const(UserPresetNames))
        menu->addAction(name)->setData(QVariantList{name, 0});
    // The handler runs after this function has returned, as popup does not wait. The selected
    // index is therefore checked at the moment of the pick, not when the menu opens.
    QObject::connect(menu, &QMenu::triggered, window, [](QAction* action) {
        const QVariantList choice = action->data().toList();
        if (choice.size() != 2 || !BatchItems.isValidIndex(SelectedBatchIndex))
            return;
        LoadPreset(choice.at(0).toString(), choice.at(1).toLongLong());
        mainWindowHost().rebuildSettingsList();
        mainWindowHost().repaintPresetSelector();
    });
    menu->popup(QPoint(int(x), int(y)));
    return menu;
}

} // namespace kestrova
