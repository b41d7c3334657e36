/*
 * Offers hard and soft subtitles for the selected batch item and carries out the choice.
 * ShowSubtitlesMenu ties the popup to that item; ApplySubtitlesMenuChoice then shows any refusals,
 * or adds a record, rebuilds the settings list and opens the record's editor. The action's text is
 * what links the two, so the captions must stay equal in both.
 */
#include "tools/ui/subtitles_menu.h"

#include "app/messages.h"
#include "batch/module_state.h"
#include "batch/text_compare.h"
#include "prefs/preferences.h"
#include "tools/subtitle_attach.h"
#include "ui/main/canvas.h"
#include "ui/main/main_window.h"
#include "ui/main/owner_draw_list.h"
#include "ui/main/settings_list.h"

#include <QMenu>

namespace kestrova {

namespace {

// The row of the record added last: the last subtitle row of the summary
// ("S<index>"); its caption tells the kind.
void openNewRecordEditor()
{
    MainWindow* window = MainWindow::existing();
    if (!prefs().PrefOpenOptionWindow || !window)
        return;
    const OwnerDrawList& list = *window->SettingsListbox;
    // Walks upwards, so the first tag starting with S is the lowest subtitle row; "S3" sets
    // SelectedSubtitleIndex to 3. The index is set even when the caption names neither kind and no
    // editor opens.
    for (int row = list.rowCount() - 1; row >= 0; --row) {
        const QString tag = list.cellText(row, 2);
        if (!tag.startsWith(QLatin1Char('S'), Qt::CaseInsensitive))
            continue;
        const QString caption = list.cellText(row, 1);
        const bool soft = caption.contains(QLatin1String("(Soft)"), Qt::CaseInsensitive);
        const bool hard = caption.contains(QLatin1String("(Hard)"), Qt::CaseInsensitive);
        SelectedSubtitleIndex = tag.mid(1).toLongLong();
        if (soft || hard)
            OpenSubtitleEditor(SelectedSubtitleIndex, caption, hard);
        return;
    }
}

bool refused(const QStringList& refusals)
{
    MainWindow* window = MainWindow::existing();
    // Each message is shown before the caller gives up, not just the first.
    for (const QString& message : refusals)
        ShowMessage(message, QString(), window);
    return !refusals.isEmpty();
}

} // namespace

QPoint SubtitlesMenuPoint(qint64 x)
{
    MainWindow* window = MainWindow::existing();
    if (!window)
        return {};
    // With the bar at (200, 40) in the window, x = 30 gives the window point (220, 42), which is
    // then mapped to the screen.
    const QPoint bar = window->CanvasTopIcons->mapTo(window, QPoint(0, 0));
    return window->mapToGlobal(QPoint(int(bar.x() + x - 10), bar.y() + 2));
}

void ShowSubtitlesMenu(qint64 x, qint64 y)
{
    Q_UNUSED(y);
    MainWindow* window = MainWindow::existing();
    if (!window || !BatchItems.isValidIndex(SelectedBatchIndex))
        return;
    const BatchItemPtr item = BatchItems.at(SelectedBatchIndex);
    auto* menu = new QMenu(window);
    menu->setObjectName(QStringLiteral("SubtitlesMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Hard Subtitles"));
    menu->addAction(QStringLiteral("Soft Subtitles"));
    menu->addSeparator();
    // popup() returns at once, so the lambda holds the item itself: SelectedBatchIndex may have
    // changed by the time a row is picked.
    QObject::connect(menu, &QMenu::triggered, window, [item](QAction* action) {
        ApplySubtitlesMenuChoice(item, action->text());
        if (MainWindow* w = MainWindow::existing())
            w->BatchListBox->invalidateAll();
    });
    menu->popup(SubtitlesMenuPoint(x));
}

void ApplySubtitlesMenuChoice(const BatchItemPtr& item, const QString& row)
{
    // The item may have left the batch while the menu was open.
    if (!item || !BatchItems.contains(item))
        return;
    if (sameText(row, QStringLiteral("Soft Subtitles"))) {
        if (refused(SoftSubtitleMenuRefusals(*item)))
            return;
        AddMenuSoftSubtitle(*item, PrefSubsCharsetEncodingText());
    } else if (sameText(row, QStringLiteral("Hard Subtitles"))) {
        if (refused(HardSubtitleMenuRefusals(*item)))
            return;
        AddMenuHardSubtitle(*item);
    } else {
        return;
    }
    // openNewRecordEditor reads the rows of this list, so the rebuild has to come first.
    BuildSettingsList();
    openNewRecordEditor();
}

} // namespace kestrova
