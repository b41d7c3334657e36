// The keyboard's way through the main window: the painted buttons of the
// canvases as Tab stops, Return and Space on the rows of both lists, and
// the window's Tab chain.

#include "app/theme.h"
#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "controls/canvas.h"
#include "controls/owner_draw_list.h"
#include "prefs/ffmpeg_capabilities.h"
#include "ui/main/batch_list_view.h"
#include "ui/main/main_window.h"
#include "ui/main/paint_helpers.h"
#include "ui/main/search_field.h"

#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <array>

namespace kestrova {

namespace {

// The whole canvas as its one button.
std::function<std::vector<QRect>()> wholeCanvas(const Canvas* canvas)
{
    return [canvas] { return std::vector<QRect>{canvas->rect()}; };
}

bool pressesButton(const QString& key)
{
    return key == QString(QChar(13)) || key == QStringLiteral(" ");
}

// The keyboard row of a list: its current row, else its first selected
// one, else the first.
int keyRow(const OwnerDrawList& list)
{
    if (list.rowCount() == 0)
        return -1;
    const QModelIndex current = list.currentIndex();
    if (current.isValid() && current.row() < list.rowCount())
        return current.row();
    for (int row = 0; row < list.rowCount(); ++row) {
        if (list.isSelected(row))
            return row;
    }
    return 0;
}

} // namespace

void MainWindow::setUpKeyboard()
{
    CanvasLeftPane->setKeyButtons([this] { return leftPaneKeyButtons(); });
    CanvasTopIcons->setKeyButtons([this] { return addBarKeyButtons(); });
    InstallFFmpegCanvas->setKeyButtons([this] {
        return startButtonRect.isNull() ? std::vector<QRect>{} : std::vector<QRect>{startButtonRect.toAlignedRect()};
    });
    for (Canvas* button : {CanvasPresetSelectorLeftPage, CanvasSavePreset, CanvasLeftPaneSize, CanvasListboxHeight,
                           FFmpegInfoButton, WatchFolderButton, HelpButton, CanvasSettings})
        button->setKeyButtons(wholeCanvas(button));

    const auto batchKeys = BatchListBox->onKeyDown;
    BatchListBox->onKeyDown = [this, batchKeys](const QString& key) {
        const bool taken = batchKeys && batchKeys(key);
        if (!taken && pressesButton(key))
            return pressBatchRowButton();
        return taken;
    };
    SettingsListbox->onKeyDown = [this](const QString& key) { return pressesButton(key) && pressSettingsRowButton(); };

    // Left to right, top to bottom: the action pane, the batch list (or the
    // install button that stands in its place), the item's editor, the
    // buttons of the no-FFmpeg page, then the header's buttons.
    const std::array<QWidget*, 16> chain = {
        CanvasLeftPane,     BatchListBox,        InstallFFmpegCanvas, CanvasTopIcons,      CanvasPresetSelectorLeftPage,
        CanvasSavePreset,   SettingsListbox,     OptionSearchField,   InstallFFmpegButton, MediaInfoButton,
        CanvasLeftPaneSize, CanvasListboxHeight, FFmpegInfoButton,    WatchFolderButton,   HelpButton,
        CanvasSettings};
    // The search field joins when it is made (makeSearchField()).
    QWidget* previous = nullptr;
    for (QWidget* control : chain) {
        if (!control)
            continue;
        if (previous)
            setTabOrder(previous, control);
        previous = control;
    }
}

int MainWindow::batchKeyRow() const
{
    return keyRow(*BatchListBox);
}

int MainWindow::settingsKeyRow() const
{
    return keyRow(*SettingsListbox);
}

bool MainWindow::pressBatchRowButton()
{
    const int row = batchKeyRow();
    if (row < 0 || !BatchItems.isValidIndex(row) || !ffmpegCapabilities().CurrentFFmpegExecutable)
        return false;
    // A click on the row's status button: that button alone under the
    // pointer, the row the clicked one. What the pointer was over comes
    // back afterwards.
    const std::array<bool*, 10> flags = {&StatusButtonHighlighted,        &TerminalButtonHighlighted,
                                         &WizardButtonHighlighted,        &PresetSelectorHighlighted,
                                         &DetailedInformationHighlighted, &DetailedInformationHighlightedOriginal,
                                         &ShowOutputInFolderHighlighted,  &ShowSourceInFolderHighlighted,
                                         &CheckPreviewHighlighted,        &CheckEditHighlighted};
    std::array<bool, 10> before{};
    for (size_t i = 0; i < flags.size(); ++i) {
        before[i] = *flags[i];
        *flags[i] = false;
    }
    const qint64 hoverBefore = HoverBatchRow;
    StatusButtonHighlighted = true;
    HoverBatchRow = row;
    ClickedRow = row;
    const QRect button = batchRowStatusButton(int(InfoButtonPosX), batchListView().BatchRowHeight == 180);
    runGivingKeysToNewWindow([&] { BatchListBox_CellClick(row, 0, button.center().x(), button.center().y()); });
    for (size_t i = 0; i < flags.size(); ++i)
        *flags[i] = before[i];
    HoverBatchRow = hoverBefore;
    BatchListBox->invalidateAll();
    return true;
}

bool MainWindow::pressSettingsRowButton()
{
    const int row = settingsKeyRow();
    if (row < 0)
        return false;
    // A click on the row's Edit button, as above.
    const auto before =
        std::tuple(hoveredSettingsRow, mouseOverEditButton, mouseOverAdvancedButton, mouseOverCodecButton);
    hoveredSettingsRow = row;
    mouseOverEditButton = true;
    mouseOverAdvancedButton = false;
    mouseOverCodecButton = false;
    const QRect button = settingsRowEditButton(SettingsListbox->cellText(row, 2));
    runGivingKeysToNewWindow([&] { SettingsListbox_CellClick(row, 0, button.center().x(), button.center().y()); });
    std::tie(hoveredSettingsRow, mouseOverEditButton, mouseOverAdvancedButton, mouseOverCodecButton) = before;
    SettingsListbox->invalidateAll();
    return true;
}

void paintKeyFocusMark(QPainter& g, const QRect& button)
{
    // Just outside the button, but never above the row's top (a stream
    // row's Edit button stands on it).
    QRectF frame = QRectF(button).adjusted(-2, -2, 2, 2);
    frame.setTop(std::max<qreal>(frame.top(), 1));
    g.save();
    g.setOpacity(1.0);
    g.setRenderHint(QPainter::Antialiasing, false);
    g.setBrush(Qt::NoBrush);
    g.setPen(QPen(AccentColor, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    g.drawRect(frame);
    g.restore();
}

} // namespace kestrova
