// The right pane's preset selector and "Save User Preset" button, and the
// buttons of its no-FFmpeg page.

#include "ui/main/main_window.h"

#include "app/dialogs.h"
#include "app/fonts.h"
#include "app/theme.h"
#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "controls/canvas.h"
#include "platform/user_folders.h"
#include "prefs/ffmpeg_capabilities.h"
#include "presets/preset_saver.h"
#include "records/batch_item.h"
#include "ui/ffmpeg/window_install_ffmpeg.h"
#include "ui/main/batch_list_view.h"
#include "ui/main/paint_helpers.h"
#include "ui/presets/preset_menu.h"

#include <QFontMetrics>

#include <exception>

namespace kestrova {

namespace {

// Both paint handlers ask this first and draw nothing when it is false. It needs an FFmpeg
// executable and a selected index that names an existing row, so the selector's paint can call
// BatchItems.at on that index without a further check.
bool selectorShown()
{
    return ffmpegCapabilities().CurrentFFmpegExecutable && batchListView().SelectedBatchIndex > -1
        && BatchItems.isValidIndex(batchListView().SelectedBatchIndex);
}

} // namespace

void MainWindow::CanvasPresetSelectorLeftPage_Paint(QPainter& g, const QRect&)
{
    if (!selectorShown())
        return;
    const int w = CanvasPresetSelectorLeftPage->width();
    g.fillRect(QRect(0, 0, w, 23), ButtonFillColor);
    // The icon is placed from the right edge, so it follows the canvas width: at a width of 240 it
    // starts at x 225.
    if (IconPresetSelector)
        IconPresetSelector->draw(g, QPointF(w - 15, 3));
    if (canvaspresetselectorOver) {
        g.setPen(QColor(71, 71, 71));
        g.setBrush(Qt::NoBrush);
        // The half-pixel offset puts the one-pixel pen on pixel centres. For a width of 200 the
        // frame runs from 0.5 to 199.5 and stays within columns 0 to 199.
        g.drawRect(QRectF(0.5, 0.5, w - 1, 23 - 1));
    }
    g.setRenderHint(QPainter::TextAntialiasing, true);
    const QFont font = designFont(QStringLiteral("System"), 12);
    g.setFont(font);
    g.setPen(ButtonTextColor);
    // The name is measured in the same font the painter has just been given, so the cut fits what
    // is drawn. Starting at x 10 and at most 200 pixels wide, it ends by about x 210.
    const QString name = QFontMetrics(font).elidedText(
        BatchItems.at(batchListView().SelectedBatchIndex)->EncodePresetName, Qt::ElideRight, 200);
    drawLaidOutText(g, 10, 16, name);
}

bool MainWindow::CanvasPresetSelectorLeftPage_MouseDown(int, int)
{
    // The press itself changes nothing; the menu opens on release.
    return true;
}

void MainWindow::CanvasPresetSelectorLeftPage_MouseUp(int, int)
{
    if (!BatchItems.isValidIndex(batchListView().SelectedBatchIndex))
        return;
    const BatchItem& item = *BatchItems.at(batchListView().SelectedBatchIndex);
    // An item that is queued or already converting keeps its preset, so the menu does not open for
    // it.
    if (item.IsConverting || item.status == StatusQueued)
        return;
    // The menu is placed in screen coordinates, one pixel in from the canvas's top left corner.
    const QPoint at = CanvasPresetSelectorLeftPage->mapToGlobal(QPoint(1, 1));
    ShowPresetMenu(true, at.x(), at.y());
}

void MainWindow::CanvasPresetSelectorLeftPage_MouseEnter()
{
    // The paint handler reads this flag to draw the hover frame, so each change is followed by a
    // repaint.
    canvaspresetselectorOver = true;
    CanvasPresetSelectorLeftPage->invalidate();
}

void MainWindow::CanvasPresetSelectorLeftPage_MouseExit()
{
    canvaspresetselectorOver = false;
    CanvasPresetSelectorLeftPage->invalidate();
}

void MainWindow::CanvasSavePreset_Paint(QPainter& g, const QRect&)
{
    if (!selectorShown())
        return;
    const int w = CanvasSavePreset->width();
    g.fillRect(QRect(0, 0, w, CanvasSavePreset->height()), ButtonFillColor);
    if (canvassaveselectorOver) {
        g.setPen(QColor(71, 71, 71));
        g.setBrush(Qt::NoBrush);
        g.drawRect(QRectF(0.5, 0.5, w - 1, 23 - 1));
    }
    if (IconSaveUserPreset)
        IconSaveUserPreset->draw(g, QPointF(3, 3));
}

void MainWindow::CanvasSavePreset_MouseEnter()
{
    canvassaveselectorOver = true;
    CanvasSavePreset->invalidate();
}

void MainWindow::CanvasSavePreset_MouseExit()
{
    canvassaveselectorOver = false;
    CanvasSavePreset->invalidate();
}

bool MainWindow::CanvasSavePreset_MouseDown(int, int)
{
    return true;
}

void MainWindow::CanvasSavePreset_MouseUp(int, int)
{
    // The click repeats the conditions of the paint, since a canvas that draws nothing can still
    // be clicked.
    if (!ffmpegCapabilities().CurrentFFmpegExecutable || !BatchItems.isValidIndex(batchListView().SelectedBatchIndex))
        return;
    try {
        // The item is held rather than its index, because rows may move while the dialog is open.
        const BatchItemPtr item = BatchItems.at(batchListView().SelectedBatchIndex);
        if (item->IsConverting)
            return;
        SaveFileRequest request(platform::userDataFolder(), item->EncodePresetName,
                                QStringLiteral("Save Kestrova User Preset"));
        request.acceptText = QStringLiteral("Save User Preset");
        request.filterText = QStringLiteral("Preset File (*.prf)");
        request.defaultSuffix = QStringLiteral("prf");
        const std::optional<QString> chosen = dialogs().saveFileName(this, request);
        // Only the name is taken: the preset always goes to the per-user folder.
        const File file = makeFile(chosen.value_or(QString()));
        // The item may have left the list while the dialog was open; its preset is then not saved.
        if (file && BatchItems.contains(item)) {
            // The preset carries its own name; the item is named after it
            // only once it is written (a failed save names no preset).
            const QString name = file->nameWithoutExtension();
            // Kept so that a failed save can put the old name back.
            const QString before = item->EncodePresetName;
            item->EncodePresetName = name;
            bool written = false;
            // The result comes back through written, which starts false: unless SavePreset sets
            // it, the save counts as failed.
            SavePreset(name, item, &written);
            if (written) {
                item->EncodePresetLoadMethode = 0;
            } else {
                item->EncodePresetName = before;
            }
        }
    } catch (const std::exception&) {
    }
    // Reached after a save, a cancelled dialog or a caught exception alike, so the selector shows
    // the name the item now has.
    CanvasPresetSelectorLeftPage->invalidate();
}

void MainWindow::InstallFFmpegButton_Action()
{
    // An executable added there is always checked before it is stored.
    WindowInstallFFmpeg::showModal(this);
}

void MainWindow::MediaInfoButton_Action()
{
    // Both a selected item and a clicked row are needed; with either at -1 nothing opens.
    if (batchListView().SelectedBatchIndex == -1 || ClickedRow == -1
        || !BatchItems.isValidIndex(batchListView().SelectedBatchIndex))
        return;
    showSourceMediaInfo(*BatchItems.at(batchListView().SelectedBatchIndex));
}

} // namespace kestrova
