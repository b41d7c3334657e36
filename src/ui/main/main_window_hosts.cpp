#include "ui/main/main_window_hosts.h"

#include "app/messages.h"
#include "batch/module_state.h"
#include "cmdline/builder_messages.h"
#include "cmdline/encode_starter.h"
#include "controls/window_wait.h"
#include "engine/engine_host.h"
#include "ffmpeg/executables.h"
#include "media/import_host.h"
#include "prefs/prefs_host.h"
#include "prefs/ui/window_preferences.h"
#include "presets/ui/preset_message_box.h"
#include "tools/ui/dropped_files.h"
#include "tools/ui/window_merge.h"
#include "tools/ui/window_subtitles_wizard.h"
#include "tools/ui/window_watch_folder.h"
#include "tools/ui/window_wizzard.h"
#include "ui/aux/terminal_window.h"
#include "ui/aux/window_ffmpeg_line_edit.h"
#include "ui/aux/window_ffmpeg_log.h"
#include "ui/main/canvas.h"
#include "ui/main/owner_draw_list.h"
#include "ui/main/main_window.h"
#include "ui/main/mode_timer.h"
#include "ui/main/page_panel.h"
#include "ui/main/settings_list.h"
#include "ui/settings/settings_rules_host.h"
#include "ui/settings/window_advanced_settings.h"
#include "ui/settings/window_settings.h"
#include "ui/settings/window_stream_settings.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>

namespace kestrova {

namespace {

// A message that does not wait for the user: the job's ending goes on.
void showPassingMessage(QWidget* parent, const QString& title, const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

class EngineHostOfWindow : public EngineHost {
public:
    explicit EngineHostOfWindow(MainWindow& window) : w(window) {}

    void repaintBatchList() override { w.BatchListBox->invalidateAll(); }
    void repaintBatchRows() override { w.BatchListBox->invalidateCell(-1); }
    void repaintLeftPane() override { w.CanvasLeftPane->invalidate(); }
    void showRightPanePage(int page) override { w.PagePanelRight->setSelectedPanelIndex(page); }
    void requestBatchPass() override { w.wakeBatchScheduler(); }
    void initTerminal(const BatchItemPtr& item, const QString& title, Integer batchNumber) override
    {
        if (item && item->newTerminalWindows) {
            item->newTerminalWindows->setWindowTitle(title);
            item->newTerminalWindows->TerminalBatchNumber = batchNumber;
        }
    }
    bool isTerminalVisible(const BatchItemPtr& item) override
    {
        return item && item->newTerminalWindows && item->newTerminalWindows->isVisible();
    }
    void setTerminalText(const BatchItemPtr& item, const QString& text) override
    {
        if (item && item->newTerminalWindows)
            item->newTerminalWindows->setText(text);
    }
    void updateFileCountLabel() override { UpdateFileCountLabel(); }
    void showHint(const QString& message) override
    {
        showPassingMessage(&w, QApplication::applicationDisplayName(), message);
    }
    void showErrorLog(const QString& log) override { WindowFFmpegLog::showLog(log); }
    void updateMergeProgress(Integer maximum, double value, const QString&, const QString&, const QString&) override
    {
        if (WindowMerge* merge = WindowMerge::existing()) {
            merge->MergeProgressBar->setMaximum(int(qMax<Integer>(maximum, 1)));
            merge->MergeProgressBar->setValue(int(value));
        }
    }
    void resetMergeWindow() override
    {
        if (WindowMerge* merge = WindowMerge::existing()) {
            merge->hide();
            merge->MergeProgressBar->setValue(0);
        }
    }
    // The watch window is made (and its folders watched) when it is asked.
    bool watchFoldersEnabled() override { return WindowWatchFolderNew::instance().controller().enabled(); }
    void appendWatchFolderLog(const QString& text) override
    {
        WindowWatchFolderNew::instance().controller().appendJobLog(text);
    }
    void showNotification(const File& outputFile) override { w.showNotification(outputFile); }
    void quitApplication() override
    {
        // After the job's ending, through the window's one quit path.
        QPointer<MainWindow> window(&w);
        QMetaObject::invokeMethod(
            &w,
            [window] {
                if (window)
                    window->quitProgram();
            },
            Qt::QueuedConnection);
    }

private:
    MainWindow& w;
};

class ImportHostOfWindow : public ImportHost {
public:
    explicit ImportHostOfWindow(MainWindow& window) : w(window) {}

    void showMessage(const QString& text) override { ShowMessage(text, QString(), &w); }
    bool watchFoldersEnabled() override { return WindowWatchFolderNew::instance().controller().enabled(); }
    void showWaitWindow() override { WindowWait::showOver(w.frameGeometry()); }
    void closeWaitWindow() override { WindowWait::closeIfOpen(); }
    void showProgress(const QString& text) override { w.filecountLabel->setText(text); }
    void refreshBatchList() override { RefreshBatchList(); }
    void showImportedItem(qint64 row) override
    {
        showRow(row);
        BuildSettingsList();
        w.PagePanelRight->setSelectedPanelIndex(CurrentFFmpegExecutable ? MainWindow::ItemEditorPage
                                                                        : MainWindow::NoFFmpegPage);
        w.PagePanelRight->setVisible(true);
        w.ChangeMainPanel(MainWindow::BatchListPage);
    }
    void showMediaInfoItem(qint64 row) override
    {
        showRow(row);
        w.ChangeMainPanel(MainWindow::BatchListPage);
        showNoFFmpegPage();
    }
    std::shared_ptr<TerminalWindow> createTerminalWindow(const BatchItemPtr& item) override
    {
        return TerminalWindow::create(item);
    }
    void showNoFFmpegPage() override
    {
        w.PagePanelRight->setSelectedPanelIndex(MainWindow::NoFFmpegPage);
        w.PagePanelRight->setVisible(true);
    }
    void startItemEncoding(const BatchItemPtr& item) override
    {
        const qint64 index = BatchItems.indexOf(item);
        if (index >= 0)
            StartItemEncoding(index);
    }
    void runAddFileWizard(const BatchItemPtr& item) override
    {
        // The import has made the item the selected one.
        if (BatchItems.indexOf(item) == SelectedBatchIndex)
            WindowWizzard::InitialiseWizard(true);
    }
    void runSubtitlesWizard(const BatchItemPtr&, const QString& description) override
    {
        WindowSubtitlesWizard& wizard = WindowSubtitlesWizard::instance();
        wizard.LabelDescription->setText(description);
        wizard.placeOverMainWindow();
        wizard.runModal();
    }

private:
    void showRow(qint64 row)
    {
        w.BatchListBox->selectRow(int(row));
        w.BatchListBox->scrollTo(w.BatchListBox->model()->index(int(row), 0));
        w.ClickedRow = row;
    }

    MainWindow& w;
};

class FFmpegHostOfWindow : public FFmpegHost {
public:
    explicit FFmpegHostOfWindow(MainWindow& window) : w(window) {}

    void batchEmptied() override
    {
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

class PrefsHostOfWindow : public PrefsHost {
public:
    explicit PrefsHostOfWindow(MainWindow& window) : w(window) {}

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
    void batchListMarginChanged(Integer margin) override
    {
        w.leftMargin = margin;
        w.BatchListBox->viewport()->update();
    }
    void showMessage(const QString& message, const QString& explanation) override
    {
        // After the start-up step, over the shown window.
        QPointer<MainWindow> window(&w);
        QMetaObject::invokeMethod(
            &w, [window, message, explanation] { ShowMessage(message, explanation, window.data()); },
            Qt::QueuedConnection);
    }

private:
    MainWindow& w;
};

void closeSettingsWindows()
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

} // namespace

struct MainWindowHosts::Hosts {
    explicit Hosts(MainWindow& window) : engine(window), import(window), ffmpeg(window), prefs(window) {}
    EngineHostOfWindow engine;
    ImportHostOfWindow import;
    FFmpegHostOfWindow ffmpeg;
    PrefsHostOfWindow prefs;
};

MainWindowHosts::MainWindowHosts(MainWindow& window) : m_hosts(std::make_unique<Hosts>(window))
{
    setEngineHost(&m_hosts->engine);
    setImportHost(&m_hosts->import);
    setFFmpegHost(&m_hosts->ffmpeg);
    setPrefsHost(&m_hosts->prefs);
    setRulesHost(&SettingsWindowsRulesHost());
    installPresetMessageBox(&window);
    droppedSubtitleHandler() = OfferDroppedSubtitle;

    MainWindow* w = &window;
    EncodeStarterHooks& hooks = encodeStarterHooks();
    hooks = EncodeStarterHooks{};
    hooks.closeSettingsWindows = closeSettingsWindows;
    hooks.editCommandLine = WindowFFMPGLineEdit::editCommandLine;
    hooks.askSaveFileName = [w](const QString& folder, const QString& suggestedName) -> std::optional<QString> {
        const QString chosen = QFileDialog::getSaveFileName(w, QStringLiteral("Save As"),
                                                            QDir(folder).filePath(suggestedName));
        if (chosen.isEmpty())
            return std::nullopt;
        return chosen;
    };
    hooks.updateFileCountLabel = [] { UpdateFileCountLabel(); };
    hooks.repaintRow = [w](const BatchItemPtr& item) {
        const qint64 row = BatchItems.indexOf(item);
        if (row >= 0)
            w->BatchListBox->invalidateCell(int(row));
    };
    hooks.wakeScheduler = [w] { w->wakeBatchScheduler(); };
    hooks.showBusyPage = [w] { w->PagePanelRight->setSelectedPanelIndex(MainWindow::BusyPage); };
    hooks.showMessage = [w](const QString& message, const QString& detail) { ShowMessage(message, detail, w); };
    // A line is being built when these come: they must not wait for the user.
    setBuilderMessageHandler([w](const QString& text) {
        showPassingMessage(w, QApplication::applicationDisplayName(), text);
    });

    if (WindowPreferences* preferences = WindowPreferences::existing())
        preferences->requestQuit = [w] { QMetaObject::invokeMethod(w, &MainWindow::quitProgram, Qt::QueuedConnection); };
}

MainWindowHosts::~MainWindowHosts()
{
    setEngineHost(nullptr);
    setImportHost(nullptr);
    setFFmpegHost(nullptr);
    setPrefsHost(nullptr);
    setRulesHost(nullptr);
    installPresetMessageBox(nullptr);
    droppedSubtitleHandler() = {};
    encodeStarterHooks() = EncodeStarterHooks{};
    setBuilderMessageHandler(nullptr);
}

} // namespace kestrova
