/*
 * Turns a chosen menu row into a subtitle record of one item. The popup's triggered signal hands
 * the row's text to applySubtitlesMenuChoice, which asks the refusal rules, adds the record,
 * rebuilds the summary and then opens the editor on the row that the rebuild made. The text of a
 * row is its only key, so the captions in the menu and in the comparisons must agree.
 */
#include "ui/tools/subtitles_menu.h"

#include "app/main_window_host.h"
#include "app/messages.h"
#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/editing_selection.h"
#include "batch/text_compare.h"
#include "prefs/preferences.h"
#include "records/batch_item.h"
#include "tools/subtitle_attach.h"

#include <QMenu>

namespace kestrova {

namespace {

// The row of the record added last: the last subtitle row of the summary
// ("S<index>"); its caption tells the kind.
void openNewRecordEditor()
{
    if (!prefs().PrefOpenOptionWindow)
        return;
    const std::vector<SettingsListRow> rows = mainWindowHost().settingsListRows();
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        if (!row->tag.startsWith(QLatin1Char('S'), Qt::CaseInsensitive))
            continue;
        const bool soft = row->caption.contains(QLatin1String("(Soft)"), Qt::CaseInsensitive);
        const bool hard = row->caption.contains(QLatin1String("(Hard)"), Qt::CaseInsensitive);
        // A tag "S12" selects index 12. The index stays selected even when the caption names
        // neither kind and no editor opens.
        editingSelection().SelectedSubtitleIndex = row->tag.mid(1).toLongLong();
        if (soft || hard)
            mainWindowHost().openSubtitleEditor(editingSelection().SelectedSubtitleIndex, row->caption, hard);
        return;
    }
}

bool refused(const QStringList& refusals)
{
    // Each refusal gets its own box, so two broken rules show two messages; an empty list shows
    // none and lets the caller go on.
    for (const QString& message : refusals)
        showMessageBox(message, QString(), mainWindowHost().window());
    return !refusals.isEmpty();
}

} // namespace

QPoint subtitlesMenuPoint(qint64 x)
{
    // Below the bar's top edge, 10 to the left of the pointer.
    if (!mainWindowHost().window())
        return {};
    return mainWindowHost().topIconsToGlobal(QPoint(int(x - 10), 2));
}

void ShowSubtitlesMenu(qint64 x, qint64 y)
{
    Q_UNUSED(y);
    QWidget* window = mainWindowHost().window();
    const BatchItemPtr item = selectedItem();
    if (!window || !item)
        return;
    auto* menu = new QMenu(window);
    menu->setObjectName(QStringLiteral("SubtitlesMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Hard Subtitles"));
    menu->addAction(QStringLiteral("Soft Subtitles"));
    menu->addSeparator();
    // The captured handle keeps the item alive while the menu is open.
    QObject::connect(menu, &QMenu::triggered, window, [item](QAction* action) {
        applySubtitlesMenuChoice(item, action->text());
        mainWindowHost().repaintBatchList();
    });
    menu->popup(subtitlesMenuPoint(x));
}

void applySubtitlesMenuChoice(const BatchItemPtr& item, const QString& row)
{
    // The item may have left the batch list between the opening of the menu and the choice.
    if (!item || !BatchItems.contains(item))
        return;
    if (sameText(row, QStringLiteral("Soft Subtitles"))) {
        if (refused(softSubtitleMenuRefusals(*item)))
            return;
        addMenuSoftSubtitle(*item, prefSubsCharsetEncodingText());
    } else if (sameText(row, QStringLiteral("Hard Subtitles"))) {
        if (refused(hardSubtitleMenuRefusals(*item)))
            return;
        addMenuHardSubtitle(*item);
    } else {
        return;
    }
    // The rebuild comes first, since openNewRecordEditor looks for the new record among the
    // summary's rows.
    mainWindowHost().rebuildSettingsList();
    openNewRecordEditor();
}

} // namespace kestrova
