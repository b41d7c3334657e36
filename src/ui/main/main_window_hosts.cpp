/*
 * Carries requests from the engine, scheduler, importer, preferences, command line code and tools
 * to the windows that answer them. Each adapter class keeps a reference to the MainWindow and
 * turns an interface call into widget changes, page switches, notices or calls on a tool window.
 * The adapters live together in one Hosts object; the MainWindowHosts constructor hands out their
 * addresses and the destructor withdraws them before that object goes. The selection is shared
 * state, spread over the batch list view's SelectedBatchIndex, the list widget's own row and the
 * window's ClickedRow, and several adapters write to it.
 */
#include "ui/main/main_window_hosts.h"

#include "app/dialogs.h"
#include "app/main_window_host.h"
#include "app/messages.h"
#include "app/shown_title.h"
#include "app/ui_services.h"
#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "cmdline/common/cmdline_host.h"
#include "cmdline/common/output_naming.h"
#include "cmdline/common/time_cutter.h"
#include "cmdline/encode_starter.h"
#include "controls/canvas.h"
#include "controls/owner_draw_list.h"
#include "controls/page_panel.h"
#include "controls/window_wait.h"
#include "engine/batch_scheduler.h"
#include "engine/engine_host.h"
#include "engine/running_job_state.h"
#include "engine/scheduler_host.h"
#include "ffmpeg/executables.h"
#include "ffmpeg/registration_notice.h"
#include "media/import_host.h"
#include "platform/native_names.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/prefs_host.h"
#include "presets/preset_messages.h"
#include "tools/job_factory.h"
#include "tools/tools_host.h"
#include "ui/aux/terminal_window.h"
#include "ui/aux/window_ffmpeg_line_edit.h"
#include "ui/aux/window_ffmpeg_log.h"
#include "ui/ffmpeg/window_ffmpeg_manager.h"
#include "ui/filters/window_filters.h"
#include "ui/main/main_window.h"
#include "ui/main/mode_timer.h"
#include "ui/main/settings_list.h"
#include "ui/prefs/window_preferences.h"
#include "ui/presets/preset_menu.h"
#include "ui/settings/dash_list.h"
#include "ui/settings/settings_rules_host.h"
#include "ui/settings/window_advanced_settings.h"
#include "ui/settings/window_audio_settings.h"
#include "ui/settings/window_settings.h"
#include "ui/settings/window_stream_settings.h"
#include "ui/tools/dropped_files.h"
#include "ui/tools/own_settings_view.h"
#include "ui/tools/thumbnail_canvas.h"
#include "ui/tools/window_image_sequences.h"
#include "ui/tools/window_make_iso.h"
#include "ui/tools/window_merge.h"
#include "ui/tools/window_passthru_wizard.h"
#include "ui/tools/window_subtitles_wizard.h"
#include "ui/tools/window_watch_folder.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>

#include <algorithm>
#include <climits>

namespace kestrova {

namespace {

// A message that does not wait for the user: the job's ending goes on.
void showPassingMessage(QWidget* parent, const QString& title, const QString& text)
{
    // The last argument is the explanation, left empty because the callers here have a single text
    // to show.
    dialogs().passingMessage(parent, title, text, QString());
}

// Ends the program through the window's one quit path (which refuses while
// an item converts), after the event that asked for it.
void quitAfterThisEvent(MainWindow& w)
{
    // A QPointer turns null once the window is destroyed, so a quit still in the queue at that
    // moment does nothing.
    QPointer<MainWindow> window(&w);
    // Queued, so the caller returns to the event loop before quitProgram runs. A direct call would
    // start quitting in the middle of the job's ending or the click that asked for it.
    QMetaObject::invokeMethod(
        &w,
        [window] {
            if (window)
                window->quitProgram();
        },
        Qt::QueuedConnection);
}

// The item's row of the batch list, when the item is in the batch.
void repaintRowOf(MainWindow& window, const BatchItemPtr& item)
{
    // indexOf gives a negative number for an item outside the batch. That must not reach
    // invalidateCell, because -1 is what repaintBatchRows passes there for the rows in general.
    const qint64 row = BatchItems.indexOf(item);
    if (row >= 0)
        window.BatchListBox->invalidateCell(int(row));
}

// Answers the engine while jobs run and end. The merge and ISO windows are reached through
// existing() and skipped when there is none, so a progress report does not open a tool window; the
// watch folder window is reached through instance() instead.
class EngineHostOfWindow : public EngineHost {
public:
    explicit EngineHostOfWindow(MainWindow& window) : w(window) {}

    void repaintBatchList() override { w.BatchListBox->invalidateAll(); }
    void repaintBatchRows() override { w.BatchListBox->invalidateCell(-1); }
    void repaintItemRow(const BatchItemPtr& item) override { repaintRowOf(w, item); }
    void repaintLeftPane() override { w.CanvasLeftPane->invalidate(); }
    // The page follows the selection, not the job that ended: index 0 is the first row and gets
    // the editor, while a negative index means nothing is selected.
    void jobEndedShowPage() override
    {
        w.PagePanelRight->setSelectedPanelIndex(batchListView().SelectedBatchIndex < 0 ? MainWindow::NoSelectionPage
                                                                                       : MainWindow::ItemEditorPage);
    }
    void initTerminal(const BatchItemPtr& item, const QString& title, qint64 batchNumber) override
    {
        // A job makes no window of its own: the terminal button does, and
        // it then shows the text kept for the item.
        if (item && item->newTerminalWindows) {
            TerminalWindow& terminal = *item->newTerminalWindows;
            setShownTitle(terminal, title);
            terminal.TerminalBatchNumber = batchNumber;
        }
    }
    // False for a null item and for one whose terminal was not made yet, so callers can ask
    // without checking either.
    bool isTerminalVisible(const BatchItemPtr& item) override
    {
        return item && item->newTerminalWindows && item->newTerminalWindows->isVisible();
    }
    // The text is handed over with the item, not with a window, so no terminal has to exist yet.
    void setTerminalText(const BatchItemPtr& item, const QString& text) override
    {
        TerminalWindow::setTextOf(item, text);
    }
    void updateFileCountLabel() override { UpdateFileCountLabel(); }
    // The item is ignored: what is shown again are the settings of the selected item, whichever
    // item the engine names.
    void showOwnSettingsAgain(const BatchItemPtr&) override { showSelectedItemSettingsAgain(); }
    void showHint(const QString& message) override
    {
        showPassingMessage(&w, QApplication::applicationDisplayName(), message);
    }
    // With no item or no source path the source name is empty, and the failure is still shown with
    // its log and reason.
    void showErrorLog(const BatchItemPtr& item, const QString& log, const QString& reason) override
    {
        const QString source = item && item->sourcePath ? item->sourcePath->name() : QString();
        WindowFFmpegLog::showFailure({log, source, reason});
    }
    void updateMergeProgress(qint64 maximum, double value, const QString& elapsed, const QString& left,
                             const QString& size) override
    {
        if (WindowMerge* merge = WindowMerge::existing()) {
            // The maximum is raised to at least 1, because a QProgressBar whose range is 0 to 0
            // switches to its busy display. So 0 becomes 1 and 5400 stays 5400.
            merge->pages().progressBar->setMaximum(int(qMax<qint64>(maximum, 1)));
            // The cast drops the fraction: 37.9 is shown as 37.
            merge->pages().progressBar->setValue(int(value));
            merge->pages().timeElapsed->setText(elapsed);
            merge->pages().timeLeft->setText(left);
            merge->pages().fileSize->setText(size);
        }
    }
    // Hides the window and empties the bar. The time and size labels keep their last texts until
    // the next progress report overwrites them.
    void resetMergeWindow() override
    {
        if (WindowMerge* merge = WindowMerge::existing()) {
            merge->hide();
            merge->pages().progressBar->setValue(0);
        }
    }
    void updateMakeISOProgress(qint64 maximum, double value, const QString& elapsed, const QString& left,
                               const QString& size) override
    {
        if (WindowMakeISO* iso = WindowMakeISO::existing()) {
            iso->pages().progressBar->setMaximum(int(qMax<qint64>(maximum, 1)));
            iso->pages().progressBar->setValue(int(value));
            iso->pages().timeElapsed->setText(elapsed);
            iso->pages().timeLeft->setText(left);
            iso->pages().fileSize->setText(size);
        }
    }
    // An existing window does its own clean-up after the job. Without one, the shared LeftPaneBusy
    // flag is cleared here, since otherwise a set flag would outlast the job.
    void resetMakeISOWindow() override
    {
        if (WindowMakeISO* iso = WindowMakeISO::existing())
            iso->resetAfterJob();
        else
            runningJobState().LeftPaneBusy = false;
    }
    // Without an ISO window there is no box to read, and the answer is false.
    bool discBurnChecked() override
    {
        WindowMakeISO* iso = WindowMakeISO::existing();
        return iso && iso->VideoDVDWriting->value();
    }
    void showMessage(const QString& message) override { showHint(message); }
    // The watch window is made (and its folders watched) when it is asked.
    bool watchFoldersEnabled() override { return WindowWatchFolderNew::instance().controller().enabled(); }
    void appendWatchFolderLog(const QString& text) override
    {
        WindowWatchFolderNew::instance().controller().appendJobLog(text);
    }
    // The controller is told about a job by its source path, so an item without one is not
    // reported. The failure reason and the output path are empty strings when the item has none; a
    // present output path is made absolute.
    void watchedJobEnded(const BatchItem& item, const QString& logEntry, WatchedJobEnd end) override
    {
        if (item.sourcePath)
            WindowWatchFolderNew::instance().controller().watchedJobEnded(
                item.sourcePath->path(), logEntry, end, item.failure.isSet() ? item.failure.reason() : QString(),
                item.outputFile ? QFileInfo(item.outputFile->path()).absoluteFilePath() : QString());
    }
    void watchedStartRefused(const BatchItem& item, const QString& reason) override
    {
        if (item.sourcePath)
            WindowWatchFolderNew::instance().controller().watchedStartRefused(item.sourcePath->path(), reason);
        // Repainted in either case, also when the item had no source path to report.
        w.BatchListBox->viewport()->update();
    }
    void showNotification(const File& outputFile) override { w.showNotification(outputFile); }
    // After the job's ending, through the window's one quit path.
    void quitApplication() override { quitAfterThisEvent(w); }

private:
    MainWindow& w;
};

// Answers the importer: progress and wait notices, the selection of new items, and the page each
// pane shows afterwards. The show methods differ in how much they change, from the bare index in
// selectImportedItem to both panes in showImportedItem.
class ImportHostOfWindow : public ImportHost {
public:
    explicit ImportHostOfWindow(MainWindow& window) : w(window) {}

    void showMessage(const QString& text) override { showMessageBox(text, QString(), &w); }
    bool watchFoldersEnabled() override { return WindowWatchFolderNew::instance().controller().enabled(); }
    void showWaitWindow() override { WindowWait::showOver(w.frameGeometry()); }
    void closeWaitWindow() override { WindowWait::closeIfOpen(); }
    void showProgress(const QString& text) override { w.showFileCountText(text); }
    // The parameters come top first, while QWidget::move takes the horizontal position first,
    // hence the swap. Clamping keeps a 64-bit position within int: 3000000000 becomes 2147483647,
    // where a plain cast would typically give -1294967296 and throw the window to the opposite
    // side.
    void placeFilterWindow(qint64 top, qint64 left) override
    {
        WindowFilters::instance().move(int(std::clamp<qint64>(left, INT_MIN, INT_MAX)),
                                       int(std::clamp<qint64>(top, INT_MIN, INT_MAX)));
    }
    void refreshBatchList() override { RefreshBatchList(); }
    // The namespace is spelled out because the bare name would find this method itself and recurse
    // without end.
    BatchItemPtr selectedItem() override { return kestrova::selectedItem(); }
    // Moves the index alone; the list widget's row and ClickedRow stay as they were until
    // showImportedItem sets all three. An item outside the batch leaves a negative index, which
    // counts as no selection.
    void selectImportedItem(const BatchItemPtr& item) override
    {
        batchListView().SelectedBatchIndex = BatchItems.indexOf(item);
    }
    // BuildSettingsList is given no item, so the row is selected before it is called. The editor
    // page needs a current ffmpeg executable; without one the right pane shows NoFFmpegPage in its
    // place.
    void showImportedItem(const BatchItemPtr& item) override
    {
        showRow(BatchItems.indexOf(item));
        BuildSettingsList();
        w.makeSearchField();
        w.PagePanelRight->setSelectedPanelIndex(
            ffmpegCapabilities().CurrentFFmpegExecutable ? MainWindow::ItemEditorPage : MainWindow::NoFFmpegPage);
        w.PagePanelRight->setVisible(true);
        w.ChangeMainPanel(MainWindow::BatchListPage);
    }
    void showBatchListPage() override
    {
        // Only in place of the empty batch's page: another page the user
        // opened stays.
        if (w.PagePanelCentre->selectedPanelIndex() != MainWindow::DropMediaPage)
            return;
        w.ChangeMainPanel(MainWindow::BatchListPage);
        // With an item already selected the right pane is left as it is.
        if (!kestrova::selectedItem()) {
            w.PagePanelRight->setSelectedPanelIndex(MainWindow::NoSelectionPage);
            w.PagePanelRight->setVisible(true);
        }
    }
    // Unlike showImportedItem, this does not look for an executable: the page without ffmpeg is
    // shown in any case, so the caller must have settled that first.
    void showMediaInfoItem(qint64 row) override
    {
        showRow(row);
        w.ChangeMainPanel(MainWindow::BatchListPage);
        showNoFFmpegPage();
    }
    void showNoFFmpegPage() override
    {
        w.PagePanelRight->setSelectedPanelIndex(MainWindow::NoFFmpegPage);
        w.PagePanelRight->setVisible(true);
    }
    // A request for an item that is not in BatchItems is dropped without a message.
    void startItemEncoding(const BatchItemPtr& item) override
    {
        if (BatchItems.contains(item))
            StartItemEncoding(item);
    }
    void runAddFileWizard(const BatchItemPtr& item) override { WindowWizard::InitialiseWizard(item, true); }
    void runSubtitlesWizard(const BatchItemPtr& item, const QString& description) override
    {
        WindowSubtitlesWizard& wizard = WindowSubtitlesWizard::instance();
        // The cast is unchecked: PictureCanvas has to be a ThumbnailCanvas. Item, description and
        // position are set before runModal, because the wizard's modal run begins there.
        static_cast<ThumbnailCanvas*>(wizard.PictureCanvas)->setItem(item);
        wizard.LabelDescription->setText(description);
        wizard.placeOverMainWindow();
        wizard.runModal();
    }
    void noteWatchedFile(const QString& path, const QString& text) override
    {
        WindowWatchFolderNew::instance().controller().noteFile(path, text);
    }

private:
    // Keeps the three records of the selection in step. The shared index is written first, so code
    // that reacts to the widget's row change already finds the new value. Changing one without the
    // others would leave the list marking one row while the program works on another.
    void showRow(qint64 row)
    {
        // The batch list's own selection.
        batchListView().SelectedBatchIndex = row;
        w.BatchListBox->selectRow(int(row));
        w.BatchListBox->scrollTo(w.BatchListBox->model()->index(int(row), 0));
        w.ClickedRow = row;
    }

    MainWindow& w;
};

class FFmpegHostOfWindow : public FFmpegHost {
public:
    explicit FFmpegHostOfWindow(MainWindow& window) : w(window) {}

    // The index is reset before the list and the settings are rebuilt, so both run with nothing
    // selected. Left at 4, say, it would point past the end of a batch that now has no rows.
    void batchEmptied() override
    {
        // Nothing is left to select.
        batchListView().SelectedBatchIndex = -1;
        RefreshBatchList();
        w.ChangeMainPanel(MainWindow::DropMediaPage);
        w.ClickedRow = -1;
        w.PagePanelRight->setVisible(false);
        BuildSettingsList();
        UpdateFileCountLabel();
    }

private:
    MainWindow& w;
};

// Gives the preferences code the main window's place and applies changed preferences to windows
// that are already there.
class PrefsHostOfWindow : public PrefsHost {
public:
    explicit PrefsHostOfWindow(MainWindow& window) : w(window) {}

    // geometry() leaves out the window frame, and setGeometry in moveMainWindow expects the same
    // rectangle, so a saved place comes back unchanged. Mixing in frameGeometry would shift the
    // window at each restore: with a 30 pixel title bar, 30 pixels up.
    std::optional<WindowFrame> liveMainWindowFrame() override
    {
        const QRect g = w.geometry();
        return WindowFrame{g.x(), g.y(), g.width(), g.height()};
    }
    void moveMainWindow(const WindowFrame& f) override
    {
        w.setGeometry(int(f.left), int(f.top), int(f.width), int(f.height));
    }
    void preferencesChanged() override
    {
        if (WindowPreferences* preferences = WindowPreferences::existing())
            preferences->showPreferenceValues();
    }
    // The margin is stored before the repaint is requested, so the next painting of the rows finds
    // the new value.
    void batchListMarginChanged(qint64 margin) override
    {
        w.leftMargin = margin;
        w.BatchListBox->viewport()->update();
    }
    void showMessage(const QString& message, const QString& explanation) override
    {
        // After the start-up step, over the shown window, as a notice that
        // does not wait: nothing the user starts is held back by it.
        QPointer<MainWindow> window(&w);
        // Both texts are captured by value, as the caller's references may be gone when the event
        // loop gets to this call.
        QMetaObject::invokeMethod(
            &w,
            [window, message, explanation] {
                dialogs().passingMessage(window.data(), QApplication::applicationDisplayName(), message, explanation);
            },
            Qt::QueuedConnection);
    }

private:
    MainWindow& w;
};

// The batch scheduler's passes: the counts after a start, the repaints of
// the running rows and the busy animation while anything is active.
class SchedulerHostOfWindow : public SchedulerHost {
public:
    explicit SchedulerHostOfWindow(MainWindow& window) : w(window) {}

    void jobStarted(const BatchItemPtr&) override { UpdateFileCountLabel(); }
    void jobEnding(const BatchItemPtr&) override { UpdateFileCountLabel(); }
    void followActiveItems(bool anyActive) override { w.followActiveItems(anyActive); }

private:
    MainWindow& w;
};

// Answers the code that builds command lines and starts items. showBusyPage and startEndedShowPage
// belong together: the first puts the busy page up, the second takes it down once the start is
// over. Messages use a box over the active window, except those sent while a line is being built,
// which do not wait.
class CmdlineHostOfWindow : public CmdlineHost {
public:
    explicit CmdlineHostOfWindow(MainWindow& window) : w(window) {}

    // The windows are hidden, not destroyed, and looked up with existing() so that none is created
    // just to be closed.
    void closeSettingsWindows() override
    {
        if (auto* window = WindowSettings::existing())
            window->hide();
        if (auto* window = WindowVideoSettings::existing())
            window->hide();
        if (auto* window = WindowAudioSettings::existing())
            window->hide();
        if (auto* window = WindowAdvancedSettings::existing())
            window->hide();
    }
    std::optional<QString> askSaveFileName(const QString& folder, const QString& suggestedName) override
    {
        return dialogs().saveFileName(&w, {folder, suggestedName});
    }
    // The list belongs to the advanced settings window; before it was ever
    // made the list has no rows.
    std::vector<DashRepresentation> dashRepresentations() override
    {
        const WindowAdvancedSettings* window = WindowAdvancedSettings::existing();
        return window ? window->Convert_DashListbox->representations() : std::vector<DashRepresentation>{};
    }
    void updateFileCountLabel() override { UpdateFileCountLabel(); }
    void repaintRow(const BatchItemPtr& item) override { repaintRowOf(w, item); }
    bool editCommandLine(const BatchItemPtr& item) override { return WindowFFMPGLineEdit::editCommandLine(item); }
    void showBusyPage() override { w.PagePanelRight->setSelectedPanelIndex(MainWindow::BusyPage); }
    // Acts while the busy page is still up; if another page has replaced it, that one stays.
    void startEndedShowPage() override
    {
        if (w.PagePanelRight->selectedPanelIndex() != MainWindow::BusyPage)
            return;
        const qint64 row = batchListView().SelectedBatchIndex;
        // The index may be negative or beyond the end, and the slot may hold no item. Each of
        // these cases counts as no selection and must be ruled out before the item is dereferenced
        // below.
        if (!BatchItems.isValidIndex(row) || !BatchItems.at(row)) {
            w.PagePanelRight->setSelectedPanelIndex(MainWindow::NoSelectionPage);
            return;
        }
        const BatchItem& selected = *BatchItems.at(row);
        // If the selected item is converting or queued, the busy page stays, and the engine's
        // jobEndedShowPage replaces it later. If its start came to nothing, it is neither, and the
        // editor returns at once.
        if (!selected.IsConverting && selected.status != StatusQueued)
            w.PagePanelRight->setSelectedPanelIndex(MainWindow::ItemEditorPage);
    }
    // No window is picked here: each of the three that exists gets the notice together with the
    // item it concerns.
    void showStartNotice(const BatchItemPtr& item, const QString& notice) override
    {
        if (WindowMerge* merge = WindowMerge::existing())
            merge->showStartNotice(item, notice);
        if (WindowMakeISO* iso = WindowMakeISO::existing())
            iso->showStartNotice(item, notice);
        if (WindowImagesToMovie* movie = WindowImagesToMovie::existing())
            movie->showStartNotice(item, notice);
    }
    void showMessage(const QString& message, const QString& explanation) override
    {
        // Over the window the user is in, a tool's too: a box over the main
        // window would bring it up over the tool's window, which then is no
        // longer seen.
        QWidget* active = QApplication::activeWindow();
        // activeWindow() is null while no window of the program has the focus. The main window is
        // then the parent, as it is when the active one is hidden.
        showMessageBox(message, explanation, active && active->isVisible() ? active : &w);
    }
    // Needs a non-null item. The refusal goes to the watch folder controller as text instead of a
    // box, so an unattended start is not held up by a question on the screen.
    void refuseWatchedStart(const BatchItemPtr& item, const QString& message, const QString& explanation) override
    {
        if (item->sourcePath) {
            // The folder its output was to go to, made or not.
            const OutputFilePlan plan = outputFilePlanWithoutCreating(*item);
            // Without a candidate file the plan names no folder, and an empty string is passed on.
            const QString folder = plan.candidate ? QFileInfo(plan.candidate->path()).absolutePath() : QString();
            // Joined into one line of text: "Not started" with "\nDisk full\n" gives "Not started
            // Disk full". With an empty explanation, the outer trim removes the joining space.
            WindowWatchFolderNew::instance().controller().watchedStartRefused(
                item->sourcePath->path(), (message + QLatin1Char(' ') + explanation.trimmed()).trimmed(), folder);
        }
        w.BatchListBox->viewport()->update();
    }
    // A line is being built when these come: they must not wait for the user.
    void showBuildMessage(const QString& text) override
    {
        showPassingMessage(&w, QApplication::applicationDisplayName(), text);
    }

private:
    MainWindow& w;
};

// Gives code outside the main window access to its widgets and shared actions, so that code
// depends on the interface and not on the window class.
class MainWindowHostOfWindow : public MainWindowHost {
public:
    explicit MainWindowHostOfWindow(MainWindow& window) : w(window) {}

    QWidget* window() override { return &w; }
    QPoint topIconsToGlobal(QPoint point) override { return w.CanvasTopIcons->mapToGlobal(point); }
    void rebuildSettingsList() override { BuildSettingsList(); }
    void repaintPresetSelector() override { w.CanvasPresetSelectorLeftPage->invalidate(); }
    // Copies the texts of columns 1 and 2 and leaves out column 0. The caller gets a snapshot,
    // which does not follow later rebuilds of the list.
    std::vector<SettingsListRow> settingsListRows() override
    {
        std::vector<SettingsListRow> rows;
        rows.reserve(size_t(w.SettingsListbox->rowCount()));
        for (int row = 0; row < w.SettingsListbox->rowCount(); ++row)
            rows.push_back({w.SettingsListbox->cellText(row, 1), w.SettingsListbox->cellText(row, 2)});
        return rows;
    }
    void openSubtitleEditor(qint64 index, const QString& caption, bool hard) override
    {
        openSubtitleSettingsPage(index, caption, hard);
    }
    // Makes the same three writes as showRow in the import adapter, but does not scroll, so this
    // call leaves the list's scrolling to the widget.
    void selectBatchRow(qint64 row) override
    {
        // The batch list's own selection.
        batchListView().SelectedBatchIndex = row;
        w.BatchListBox->selectRow(int(row));
        w.ClickedRow = row;
    }
    void repaintBatchList() override { w.BatchListBox->invalidateAll(); }
    int batchListWidth() override { return w.BatchListBox->width(); }
    QItemSelectionModel* batchListSelection() override { return w.BatchListBox->selectionModel(); }
    // instance() is used here, not existing(), so the answer does not depend on the user having
    // opened the audio window before.
    QString chosenAudioStream() override { return WindowAudioSettings::instance().Convert_AudioStream->selectedText(); }
    // The caller gets 0 both for a null item and for settings that cannot be worked out; a
    // std::exception ends here and does not reach the interface code.
    qint64 averagingFramesMost(const BatchItemPtr& item) override
    {
        try {
            return item ? averagingFramesMostOfOutput(*item) : 0;
        } catch (const std::exception&) {
            return 0; // a time cutter the build refuses
        }
    }
    void showFileCountText(const QString& text) override { w.showFileCountText(text); }
    void updateFileCountLabel() override { UpdateFileCountLabel(); }
    void requestQuit() override { quitAfterThisEvent(w); }
    void showPresetMenu(QPoint globalAt) override { ShowPresetMenu(true, globalAt.x(), globalAt.y()); }
    // The extra pointer directs the menu to the tool's own settings; showPresetMenu leaves that
    // argument at its default. The settings object has to stay alive for as long as the menu uses
    // it.
    void showToolPresetMenu(QPoint globalAt, ToolSettings& settings) override
    {
        ShowPresetMenu(true, globalAt.x(), globalAt.y(), &settings);
    }

private:
    MainWindow& w;
};

class PresetsHostOfWindow : public PresetsHost {
public:
    explicit PresetsHostOfWindow(MainWindow& window) : w(window) {}
    void showMessage(const QString& message) override { showMessageBox(message, QString(), &w); }
    // "No" is the default and the answer when the dialog is closed.
    bool askQuestion(const QString& question) override
    {
        // The result is the index of the chosen button: 0 for Yes gives true, 1 for No gives
        // false. If the buttons change places, both trailing 1s and the comparison have to change
        // with them.
        return askQuestionBox(&w, question, QString(), {QStringLiteral("Yes"), QStringLiteral("No")}, 1, 1) == 0;
    }

private:
    MainWindow& w;
};

// The watch folders' messages: over their window while it shows, else over
// the main window; they come from timers, so they do not wait.
class ToolsHostOfWindow : public ToolsHost {
public:
    explicit ToolsHostOfWindow(MainWindow& window) : w(window) {}
    void showMessage(const QString& message) override
    {
        // Looked up with existing(), so a message does not create the watch window merely to have
        // a parent.
        WindowWatchFolderNew* watch = WindowWatchFolderNew::existing();
        // The cast gives both branches of the conditional the type QWidget*; two different window
        // classes would not convert to each other.
        QWidget* parent = watch && watch->isVisible() ? static_cast<QWidget*>(watch) : &w;
        showPassingMessage(parent, QApplication::applicationDisplayName(), message);
    }
    void refreshBatchList() override { RefreshBatchList(); }

private:
    MainWindow& w;
};

} // namespace

// Owns one adapter for each interface. It sits on the heap behind m_hosts, so the addresses given
// to the set functions stay the same until MainWindowHosts is destroyed.
struct MainWindowHosts::Hosts {
    explicit Hosts(MainWindow& window)
        : engine(window), scheduler(window), import(window), ffmpeg(window), prefs(window), cmdline(window),
          presets(window), mainWindow(window), tools(window)
    {}
    EngineHostOfWindow engine;
    SchedulerHostOfWindow scheduler;
    ImportHostOfWindow import;
    FFmpegHostOfWindow ffmpeg;
    PrefsHostOfWindow prefs;
    CmdlineHostOfWindow cmdline;
    PresetsHostOfWindow presets;
    MainWindowHostOfWindow mainWindow;
    ToolsHostOfWindow tools;
    // Kept so that the destructor can end the connection. It is made without a receiver object, so
    // the main window's destruction would not end it by itself.
    QMetaObject::Connection registrations;
};

// The adapters are complete before the first address is handed out. At this point they merely
// store the window reference; widgets are touched when a request arrives, so the window must have
// created them by then.
MainWindowHosts::MainWindowHosts(MainWindow& window) : m_hosts(std::make_unique<Hosts>(window))
{
    // Every job's controller, whatever its kind, comes from the one factory.
    installJobFactory();
    setEngineHost(&m_hosts->engine);
    setSchedulerHost(&m_hosts->scheduler);
    setImportHost(&m_hosts->import);
    setFFmpegHost(&m_hosts->ffmpeg);
    setPrefsHost(&m_hosts->prefs);
    setCmdlineHost(&m_hosts->cmdline);
    setPresetsHost(&m_hosts->presets);
    setMainWindowHost(&m_hosts->mainWindow);
    setToolsHost(&m_hosts->tools);
    // This one is not a member of Hosts: it is borrowed by reference from the settings code, and
    // here it is just installed and later withdrawn.
    setRulesHost(&settingsRulesHost());
    droppedSubtitleHandler() = offerDroppedSubtitle;
    // A registration shows the manager; once made, it follows them itself.
    m_hosts->registrations = QObject::connect(&executableRegistrations(), &ExecutableRegistrations::registered,
                                              [](const QString& checkText) {
                                                  if (!WindowFFmpegManager::existing())
                                                      WindowFFmpegManager::instance().showRegistration(checkText);
                                              });
}

// Members are destroyed after this body has run, so each adapter is still alive while its pointer
// is replaced by null. A pointer left installed would refer to freed memory at the next request.
MainWindowHosts::~MainWindowHosts()
{
    setEngineHost(nullptr);
    setSchedulerHost(nullptr);
    setImportHost(nullptr);
    setFFmpegHost(nullptr);
    setPrefsHost(nullptr);
    setCmdlineHost(nullptr);
    setPresetsHost(nullptr);
    setMainWindowHost(nullptr);
    setToolsHost(nullptr);
    setRulesHost(nullptr);
    // Assigning an empty value removes the function set by the constructor.
    droppedSubtitleHandler() = {};
    // The handle lives in m_hosts, so this has to happen while that still exists. Left connected,
    // a later registration could still create the manager window after the main window had gone.
    QObject::disconnect(m_hosts->registrations);
}

} // namespace kestrova
